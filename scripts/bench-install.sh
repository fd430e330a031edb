#!/usr/bin/env bash
# Installation benchmark: a synthetic product of 2,000 files (150 MiB of text,
# code-like and incompressible data) and one of a single 256 MiB file, built
# with pavo (zlib) and installed silently under Wine in a private session,
# beside a plain xcopy of the same files to the same disk and an installation
# of nothing. Prints MiB/s, files per second and the installer's peak memory
# (VmHWM of its process). The data (build/bench-data, shared with
# bench-build.sh) comes from scripts/bench-data.py, the same bytes on every
# run; the projects and installers live under build/bench-install.
#   PAVO=native pavo  RUNTIME=setup_zlib.exe  RUNS=N (best of N, default 3)
#   PAVO_WINE_DIR=session folder (default build/wine-bench)
#   BENCH_OUT=folder for the projects and installers (default build/bench-install),
#   so that runs with different runtimes can share the data
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench-install"
pavo=${PAVO:-$root/build/native/tool/pavo}
runtime=${RUNTIME:-$root/build/win32/runtime/setup_zlib.exe}
runs=${RUNS:-3}
export PAVO_WINE_DIR=${PAVO_WINE_DIR:-$root/build/wine-bench}
[ -x "$pavo" ] || { echo "no pavo at $pavo (set PAVO=...)" >&2; exit 1; }
[ -f "$runtime" ] || { echo "no runtime at $runtime (set RUNTIME=...)" >&2; exit 1; }
out=${BENCH_OUT:-$bench}
mkdir -p "$bench" "$out" "$PAVO_WINE_DIR"

# The product's files, generated once from a fixed seed (scripts/bench-data.py).
data="$root/build/bench-data"
echo "data: $(python3 "$root/scripts/bench-data.py" "$data")"

# One silent project per product; each installs into its own C:\bench folder.
project() {   # name source-glob
  local files=""
  [ -n "$2" ] && files=$(printf '[[files]]\nsource = "%s"\n' "$data/$2")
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
project files "files/**"
project big "big/big.bin"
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

src_files="$data/files"; src_big="$data/big"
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
