#!/usr/bin/env bash
# Builds everything and runs every test: native tests first, then the Windows
# tests under a private Wine session that is stopped again at the end. The run
# fails when a file appeared in the host's home folder meanwhile (the
# worktree itself left out when it lies there): no test may write outside its
# own folder and Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAVO_JOBS:-$(nproc)}

home=$(cd "${HOME:-/nonexistent}" 2>/dev/null && pwd -P) || home=""
[ "$home" != / ] || home=""
real_root=$(cd "$root" && pwd -P)
home_files() {
  find "$home" -path "$real_root" -prune -o -print 2>/dev/null | LC_ALL=C sort
}
if [ -n "$home" ]; then
  mkdir -p "$root/build"
  home_files > "$root/build/home-before.txt"
fi

bash "$root/scripts/build.sh"

echo "== native tests"
(cd "$root/build/native" && ctest -j "$jobs" --output-on-failure) || native_failed=1

export PAVO_WINE_DIR="$root/build/wine"
cp "$root/build/win32/test_keeper.exe" "$PAVO_WINE_DIR/keeper.exe" 2>/dev/null || {
  mkdir -p "$PAVO_WINE_DIR"; cp "$root/build/win32/test_keeper.exe" "$PAVO_WINE_DIR/keeper.exe"; }
trap 'bash "$root/scripts/wine-session.sh" stop "$PAVO_WINE_DIR"' EXIT
bash "$root/scripts/wine-session.sh" start "$PAVO_WINE_DIR"

echo "== Windows tests under Wine"
(cd "$root/build/win32" && ctest -j "$jobs" --output-on-failure) || windows_failed=1
# Stopped before the home folder is looked at: the server writes as it ends.
bash "$root/scripts/wine-session.sh" stop "$PAVO_WINE_DIR"
trap - EXIT

if [ -n "$home" ]; then
  appeared=$(home_files | LC_ALL=C comm -13 "$root/build/home-before.txt" -)
  if [ -n "$appeared" ]; then
    echo "new in the home folder $home during the run ($(wc -l <<<"$appeared") paths):"
    head -n 50 <<<"$appeared" | sed 's/^/  /'
    home_written=1
  fi
fi
if [ -n "${native_failed:-}" ]; then echo "native tests failed (see above)"; fi
[ -z "${native_failed:-}" ] && [ -z "${windows_failed:-}" ] && [ -z "${home_written:-}" ]
