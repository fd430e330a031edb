#!/usr/bin/env bash
# Build benchmark of the packaging tool: a synthetic product of 2,000 files
# (150 MiB of text, code-like and incompressible data) and one of a single
# 256 MiB file, each built with zlib level 9 on 1 thread and on all threads.
# Prints build time, installer size and threads; checks that both give the
# same bytes, and compares the big file's parallel stream with one zlib stream.
# Data lives under build/bench (generated once, not committed).
#   PAVO=path/to/pavo  RUNTIME=path/to/setup_runtime.exe  THREADS=N
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench"
pavo=${PAVO:-$root/build/native/tool/pavo}
threads=${THREADS:-$(nproc)}
mkdir -p "$bench"
[ -x "$pavo" ] || { echo "no pavo at $pavo (set PAVO=...)" >&2; exit 1; }

# pavo builds only with Pavo's own runtime (scripts/build.sh makes it).
runtime=${RUNTIME:-$root/build/win32/runtime/setup_runtime.exe}
[ -f "$runtime" ] || { echo "no runtime at $runtime (run scripts/build.sh, or set RUNTIME=...)" >&2; exit 1; }

if [ ! -f "$bench/data/.complete" ]; then
  echo "generating data under $bench/data ..."
  rm -rf "$bench/data"
  python3 - "$bench/data" <<'PY'
import os, random, sys
out = sys.argv[1]
r = random.Random(2024)
words = ("install folder product setup the of and to a in is that for it with as was on be by this "
         "file data version window page button licence destination program registry shortcut "
         "compress stream record volume language text message item checksum").split()
def text_corpus(n):
    lines, size = [], 0
    while size < n:
        line = " ".join(r.choice(words) for _ in range(r.randint(4, 14))).capitalize() + ".\n"
        lines.append(line); size += len(line)
    return "".join(lines).encode()[:n]
def code_corpus(n):
    parts, size, i = [], 0, 0
    while size < n:
        i += 1
        name = r.choice(words) + r.choice(words).capitalize()
        block = ("int %s%d(const Item* item, size_t count) {\n    for (size_t i = 0; i < count; ++i) {\n"
                 "        if (item[i].flags & 0x%x) return %d;\n    }\n    return %s(item, %d);\n}\n\n"
                 % (name, i, r.randrange(1 << 16), r.randrange(100), name, r.randrange(1000)))
        parts.append(block); size += len(block)
    return "".join(parts).encode()[:n]
text, code = text_corpus(4 << 20), code_corpus(4 << 20)
def piece(kind, n):
    if kind == "random":
        return os.urandom(n)
    src = text if kind == "text" else code
    at = r.randrange(len(src) - n) if n < len(src) else 0
    return src[at:at + n]
os.makedirs(out + "/files", exist_ok=True)
total, count = 150 << 20, 2000
weights = [r.lognormvariate(0, 1.2) for _ in range(count)]
scale = total / sum(weights)
sizes = [max(1, int(w * scale)) for w in weights]
sizes[-1] += total - sum(sizes)
for i, n in enumerate(sizes):
    kind = ("text", "code", "random")[0 if i % 20 < 9 else 1 if i % 20 < 16 else 2]
    d = "%s/files/d%02d" % (out, i % 40)
    os.makedirs(d, exist_ok=True)
    with open("%s/f%04d.%s" % (d, i, {"text": "txt", "code": "c", "random": "bin"}[kind]), "wb") as f:
        left = n
        while left:
            k = min(left, 1 << 20)
            f.write(piece(kind, k)); left -= k
with open(out + "/big.bin", "wb") as f:
    for i in range(256):              # 1 MiB pieces: 45% text, 40% code, 15% incompressible
        kind = ("text", "code", "random")[0 if i % 20 < 9 else 1 if i % 20 < 17 else 2]
        f.write(piece(kind, 1 << 20))
open(out + "/.complete", "w").close()
PY
fi

cat > "$bench/files.toml" <<EOF
[product]
name = "Bench Files"
[compression]
level = 9
[[files]]
source = "data/files/**"
set_times = false
EOF
cat > "$bench/big.toml" <<EOF
[product]
name = "Bench Big"
[compression]
level = 9
[[files]]
source = "data/big.bin"
set_times = false
EOF

now() { date +%s.%N; }
measure() {   # project threads output -> seconds
  local start end
  start=$(now)
  "$pavo" build -q --threads "$2" --runtime "$runtime" -o "$3" "$1"
  end=$(now)
  echo "$end - $start" | bc
}
size() { stat -c %s "$1"; }

echo "$("$pavo" --version), $(nproc) cores, zlib level 9"
for name in files big; do
  one=$(measure "$bench/$name.toml" 1 "$bench/$name-1.exe")
  all=$(measure "$bench/$name.toml" "$threads" "$bench/$name-n.exe")
  same=$(cmp -s "$bench/$name-1.exe" "$bench/$name-n.exe" && echo "identical bytes" || echo "BYTES DIFFER")
  printf '%-6s 1 thread: %7.2f s   %2d threads: %6.2f s   speed-up %5.2f x   installer %d bytes (%.1f MiB), %s\n' \
    "$name" "$one" "$threads" "$all" "$(echo "$one / $all" | bc -l)" "$(size "$bench/$name-n.exe")" \
    "$(echo "$(size "$bench/$name-n.exe") / 1048576" | bc -l)" "$same"
done

# What the block split costs: the big file as one ordinary zlib stream.
python3 - "$bench/data/big.bin" "$bench/big-n.exe" <<'PY'
import os, sys, zlib
single = len(zlib.compress(open(sys.argv[1], "rb").read(), 9))
installer = os.path.getsize(sys.argv[2])
print("big    one zlib stream: %d bytes; the whole installer: %d bytes (%+.3f%%, runtime and records included)"
      % (single, installer, (installer - single) * 100.0 / single))
PY
