#!/usr/bin/env bash
# Build benchmark of the packaging tool: a synthetic product of 2,000 files
# (150 MiB of text, code-like and incompressible data) and one of a single
# 256 MiB file, each built with zlib level 9 on 1 thread and on all threads.
# Prints build time, installer size and threads; checks that both give the
# same bytes, and compares the big file's parallel stream with one zlib stream.
# The data (build/bench-data, shared with bench-install.sh) comes from
# scripts/bench-data.py, the same bytes on every run; the projects and
# installers live under build/bench.
#   PAVO=path/to/pavo  RUNTIME=path/to/setup_zlib.exe  THREADS=N
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench"
pavo=${PAVO:-$root/build/native/tool/pavo}
threads=${THREADS:-$(nproc)}
mkdir -p "$bench"
[ -x "$pavo" ] || { echo "no pavo at $pavo (set PAVO=...)" >&2; exit 1; }

# pavo builds only with Pavo's own runtime (scripts/build.sh makes it).
runtime=${RUNTIME:-$root/build/win32/runtime/setup_zlib.exe}
[ -f "$runtime" ] || { echo "no runtime at $runtime (run scripts/build.sh, or set RUNTIME=...)" >&2; exit 1; }

# The product's files, generated once from a fixed seed (scripts/bench-data.py).
data="$root/build/bench-data"
echo "data: $(python3 "$root/scripts/bench-data.py" "$data")"

cat > "$bench/files.toml" <<EOF
[product]
name = "Bench Files"
[compression]
level = 9
[[files]]
source = "$data/files/**"
set_times = false
EOF
cat > "$bench/big.toml" <<EOF
[product]
name = "Bench Big"
[compression]
level = 9
[[files]]
source = "$data/big/big.bin"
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
python3 - "$data/big/big.bin" "$bench/big-n.exe" <<'PY'
import os, sys, zlib
single = len(zlib.compress(open(sys.argv[1], "rb").read(), 9))
installer = os.path.getsize(sys.argv[2])
print("big    one zlib stream: %d bytes; the whole installer: %d bytes (%+.3f%%, runtime and records included)"
      % (single, installer, (installer - single) * 100.0 / single))
PY
