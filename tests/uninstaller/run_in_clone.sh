#!/usr/bin/env bash
# Runs one destructive uninstaller test in a copy of the session's template
# prefix whose Z: drive (the host's root) is unmapped and whose shell folders
# no longer link to the host's home: only drive C: of the copy and the test
# drive T: (the test's own folder) can be reached, so a faulty removal can only
# ever delete inside them.
#   run_in_clone.sh DRIVE_FOLDER NAME PROGRAM [ARGUMENTS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
session=${PAVO_WINE_DIR:-$here/../../build/wine}
# The session's untouched template when it keeps one, else its prefix.
source_prefix="$session/template"
[ -f "$source_prefix/.pavo-ready" ] || source_prefix="$session/prefix"
if [ ! -f "$session/env" ] || [ ! -f "$source_prefix/.pavo-ready" ]; then
  echo "run_in_clone: no Wine session in $session (run scripts/wine-session.sh start)" >&2
  exit 125
fi
drive=$1 name=$2 program=$3
shift 3
. "$session/env"
drive=$(cd "$drive" && pwd)
work="$(dirname "$drive")/clones/$name"
rm -rf "$work"
mkdir -p "$work"
cp -a "$source_prefix" "$work/prefix"
export WINEPREFIX="$work/prefix"
rm -f "$WINEPREFIX/dosdevices/z:"
# The user's shell folders (Desktop, Documents...) are links to the host's home
# folder: in the copy they become folders of their own.
find "$WINEPREFIX/drive_c" -type l | while IFS= read -r link; do
  rm -f "$link" && mkdir -p "$link"
done
if [ -n "$(find "$WINEPREFIX/drive_c" -type l | head -1)" ]; then
  echo "run_in_clone: links out of the copy remain" >&2
  exit 1
fi
ln -sfn "$drive" "$WINEPREFIX/dosdevices/t:"
# Its own server: the copy's drives are read when it starts. It is stopped
# however the run ends, a test's timeout included.
trap 'wineserver -k >/dev/null 2>&1' EXIT
trap 'exit 143' TERM INT
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
wine "T:\\$program" "$@" </dev/null
rc=$?
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
[ "$rc" = 0 ] && rm -rf "$work"
exit $rc
