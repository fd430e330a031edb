#!/usr/bin/env bash
# Runs a Windows test program in a Wine session of its own, started from the
# main session's template, whose screen has the given size; the session is
# stopped however the run ends.
#   run_at_size.sh WIDTHxHEIGHT SESSION_FOLDER PROGRAM [ARGUMENTS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../../..
size=$1 session=$2
shift 2
main=${PAVO_WINE_DIR:-$root/build/wine}
if [ ! -f "$main/template/.pavo-ready" ]; then
  echo "run_at_size: no Wine session template in $main (run scripts/wine-session.sh start)" >&2
  exit 125
fi
mkdir -p "$session"
[ -f "$main/keeper.exe" ] && cp "$main/keeper.exe" "$session/keeper.exe"
# The prefix and its template are made anew at every start: kept, they would
# hold a gigabyte or more per session.
trap 'bash "$root/scripts/wine-session.sh" stop "$session" >/dev/null 2>&1; rm -rf "$session/prefix" "$session/template"' EXIT
trap 'exit 143' TERM INT
PAVO_SCREEN=${size}x24 PAVO_TEMPLATE=$main/template bash "$root/scripts/wine-session.sh" start "$session" >/dev/null || exit 1
. "$session/env"
wine "$@" </dev/null
