#!/usr/bin/env bash
# Runs a Windows program in the test session's private Wine prefix and display
# (started by scripts/wine-session.sh). Used as CMake's cross-compiling emulator.
here=$(cd "$(dirname "$0")" && pwd)
session=${PAVO_WINE_DIR:-$here/../build/wine}
if [ ! -f "$session/env" ]; then
  echo "wine-run: no Wine session in $session (run scripts/wine-session.sh start)" >&2
  exit 125
fi
. "$session/env"
# A suite that runs as a user of another locale (its interface language too).
if [ -n "${PAVO_WINE_LOCALE:-}" ]; then export LANG=$PAVO_WINE_LOCALE LC_ALL=$PAVO_WINE_LOCALE; fi
exec wine "$@"
