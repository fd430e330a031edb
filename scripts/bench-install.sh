#!/usr/bin/env bash
# Installation benchmark: a synthetic product of 2,000 files (150 MiB of text,
# code-like and incompressible data) and one of a single 256 MiB file, built
# with pavo (zlib) and installed silently under Wine in a private session,
# beside a plain xcopy of the same files to the same disk and an installation
# of nothing. Prints MiB/s, files per second and the installer's peak memory
# (VmHWM of its process). Data lives under build/bench-install (not committed).
#   PAVO=native pavo  RUNTIME=setup_runtime.exe  RUNS=N (best of N, default 3)
#   PAVO_WINE_DIR=session folder (default build/wine-bench)
#   BENCH_OUT=folder for the projects and installers (default build/bench-install),
#   so that runs with different runtimes can share the data
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench-install"
pavo=${PAVO:-$root/build/native/tool/pavo}
runtime=${RUNTIME:-$root/build/win32/runtime/setup_runtime.exe}
runs=${RUNS:-3}
export PAVO_WINE_DIR=${PAVO_WINE_DIR:-$root/build/wine-bench}
[ -x "$pavo" ] || { echo "no pavo at $pavo (set PAVO=...)" >&2; exit 1; }
[ -f "$runtime" ] || { echo "no runtime at $runtime (set RUNTIME=...)" >&2; exit 1; }
out=${BENCH_OUT:-$bench}
mkdir -p "$bench" "$out" "$PAVO_WINE_DIR"

if [ ! -f "$bench/data/.complete" ]; then
  echo "generating data under $bench/data ..."
  rm -rf "$bench/data"
  python3 - "$bench/data" <<'PY'
import os, random, sys
out = sys.argv[1]
r = random.Random(4711)
words = ("install folder product setup the of and to a in is that for it with as was on be by this "
         "file data version window page button licence destination program registry shortcut").split()
def corpus(make, n):
    parts, size = [], 0
    while size < n:
        s = make(); parts.append(s); size += len(s)
    return "".join(parts).encode()[:n]
text = corpus(lambda: " ".join(r.choice(words) for _ in range(r.randint(4, 14))).capitalize() + ".\n", 4 << 20)
code = corpus(lambda: "int %s%d(const Item* item, size_t n) {\n    if (item->flags & 0x%x) return %d;\n"
              "    return next(item + 1, n - 1);\n}\n\n" % (r.choice(words), r.randrange(10000),
              r.randrange(1 << 16), r.randrange(100)), 4 << 20)
def piece(kind, n):
    if kind == "random": return os.urandom(n)
    src = text if kind == "text" else code
    at = r.randrange(len(src) - n) if n < len(src) else 0
    return src[at:at + n]
def write(path, kind, n):
    with open(path, "wb") as f:
        while n:
            k = min(n, 1 << 20); f.write(piece(kind, k)); n -= k
total, count = 150 << 20, 2000
weights = [r.lognormvariate(0, 1.2) for _ in range(count)]
sizes = [max(1, int(w * total / sum(weights))) for w in weights]
sizes[-1] += total - sum(sizes)
for i, n in enumerate(sizes):    # 45% text, 35% code, 20% incompressible (by count)
    kind = ("text", "code", "random")[0 if i % 20 < 9 else 1 if i % 20 < 16 else 2]
    d = "%s/files/d%02d/s%d" % (out, i % 40, i % 3)
    os.makedirs(d, exist_ok=True)
    write("%s/f%04d.%s" % (d, i, {"text": "txt", "code": "c", "random": "bin"}[kind]), kind, n)
os.makedirs(out + "/big", exist_ok=True)
with open(out + "/big/big.bin", "wb") as f:
    for i in range(256):         # 1 MiB pieces: 45% text, 40% code, 15% incompressible
        f.write(piece(("text", "code", "random")[0 if i % 20 < 9 else 1 if i % 20 < 17 else 2], 1 << 20))
os.makedirs(out + "/empty", exist_ok=True)
open(out + "/.complete", "w").close()
PY
fi

# One silent project per product; each installs into its own C:\bench folder.
project() {   # name source-glob
  local files=""
  [ -n "$2" ] && files=$(printf '[[files]]\nsource = "%s"\n' "$bench/$2")
  cat > "$out/$1.toml" <<EOF
[product]
name = "Bench $1"
default_directory = "C:\\\\bench\\\\$1"
[compression]
method = "zlib"
level = 9
[options]
silent = true
$files
EOF
  # Rebuilt when the runtime or the project changes.
  local stamp
  stamp="$(sha1sum "$runtime" "$out/$1.toml" | cut -d' ' -f1 | tr '\n' ' ')"
  [ -f "$out/$1.exe" ] && [ "$(cat "$out/$1.stamp" 2>/dev/null)" = "$stamp" ] && return
  "$pavo" build -q --runtime "$runtime" -o "$out/$1.exe" "$out/$1.toml"
  echo "$stamp" > "$out/$1.stamp"
}
project files "data/files/**"
project big "data/big/big.bin"
project empty ""

if [ ! -f "$PAVO_WINE_DIR/keeper.exe" ] && [ -f "$(dirname "$runtime")/../test_keeper.exe" ]; then
  cp "$(dirname "$runtime")/../test_keeper.exe" "$PAVO_WINE_DIR/keeper.exe"
fi
# A session that is already running is used and left running.
if ! { [ -f "$PAVO_WINE_DIR/xvfb.pid" ] && kill -0 "$(cat "$PAVO_WINE_DIR/xvfb.pid")" 2>/dev/null; }; then
  trap 'bash "$root/scripts/wine-session.sh" stop "$PAVO_WINE_DIR" >/dev/null 2>&1' EXIT
  bash "$root/scripts/wine-session.sh" start "$PAVO_WINE_DIR" >/dev/null
fi
. "$PAVO_WINE_DIR/env"
drive_c="$WINEPREFIX/drive_c"
mkdir -p "$drive_c/bench"
winpath() { echo "Z:${1//\//\\}"; }

# Runs one Windows command line under the session's server: seconds, peak
# resident memory (KiB) of its process, exit code. The wine loader execs into
# the Windows process, so the child's pid is the process to watch.
measure() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
start = time.perf_counter()
p = subprocess.Popen(["wine"] + sys.argv[1:], stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = 0
while p.poll() is None:
    try:
        with open("/proc/%d/status" % p.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"): peak = max(peak, int(line.split()[1]))
    except OSError:
        pass
    time.sleep(0.002)
print("%.4f %d %d" % (time.perf_counter() - start, peak, p.returncode))
PY
}

mib() { echo "scale=1; $(find "$1" -type f -printf '%s\n' | paste -sd+ | bc) / 1048576" | bc; }
bestof() {   # label target-folder command... -> "seconds peak code" of the fastest run
  local label=$1 target=$2; shift 2
  local fastest="" r line
  for r in $(seq "$runs"); do
    rm -rf "$target"; sync
    line=$(measure "$@")
    if [ -z "$fastest" ] || [ "$(echo "${line%% *} < ${fastest%% *}" | bc)" = 1 ]; then fastest=$line; fi
  done
  [ "${fastest##* }" = 0 ] || echo "warning: $label exited with ${fastest##* }" >&2
  echo "$fastest"
}

src_files="$bench/data/files"; src_big="$bench/data/big"
n_files=$(find "$src_files" -type f | wc -l)
mib_files=$(mib "$src_files"); mib_big=$(mib "$src_big")
echo "$("$pavo" --version); runtime $(stat -c %s "$runtime") bytes; wine $(wine --version); best of $runs"
echo "files: $n_files files, $mib_files MiB (installer $(( $(stat -c %s "$out/files.exe") >> 20 )) MiB);" \
     "big: $mib_big MiB (installer $(( $(stat -c %s "$out/big.exe") >> 20 )) MiB)"

read -r t_empty m_empty c_empty <<< "$(bestof empty "$drive_c/bench/empty" "$(winpath "$out/empty.exe")")"
printf '%-22s %7.3f s                                peak %6d KiB\n' "install nothing" "$t_empty" "$m_empty"

report() {   # label seconds peak MiB files
  local rate fps
  rate=$(echo "scale=1; $4 / $2" | bc); fps=$(echo "scale=0; $5 / $2" | bc)
  printf '%-22s %7.3f s  %7s MiB/s  %6s files/s  peak %6d KiB (%+d KiB over nothing)\n' \
    "$1" "$2" "$rate" "$fps" "$3" "$(( $3 - m_empty ))"
}
for what in files big; do
  src="src_$what"; size="mib_$what"; count=$([ $what = files ] && echo "$n_files" || echo 1)
  read -r t m c <<< "$(bestof "install $what" "$drive_c/bench/$what" "$(winpath "$out/$what.exe")")"
  report "install $what" "$t" "$m" "${!size}" "$count"
  # Every source file installed with the same bytes (an uninstaller may join them).
  if diff -rq "${!src}" "$drive_c/bench/$what" | grep -v "^Only in $drive_c/bench/$what" >/dev/null; then
    echo "warning: installed $what differ from the source" >&2
  fi
  read -r t m c <<< "$(bestof "xcopy $what" "$drive_c/bench/copy-$what" \
    cmd /c xcopy /E /I /Q /Y "$(winpath "${!src}")" 'C:\bench\copy-'"$what")"
  report "xcopy $what" "$t" "$m" "${!size}" "$count"
done
rm -rf "$drive_c/bench"
echo "targets: files >= 100 MiB/s, big >= 150 MiB/s, peak <= 5120 KiB over nothing"
