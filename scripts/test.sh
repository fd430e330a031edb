#!/usr/bin/env bash
# Builds everything and runs every test: native tests first, then the Windows
# tests under a private Wine session that is stopped again at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAVO_JOBS:-$(nproc)}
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
if [ -n "${native_failed:-}" ]; then echo "native tests failed (see above)"; fi
[ -z "${native_failed:-}" ] && [ -z "${windows_failed:-}" ]
