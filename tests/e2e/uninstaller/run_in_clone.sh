#!/usr/bin/env bash
# The emulator of the destructive uninstaller tests: runs one test case in a
# copy of the session's template prefix whose Z: drive (the host's root) is
# unmapped and whose shell folders no longer link to the host's home: only
# drive C: of the copy and the test drive T: (the test's own folder) can be
# reached, so a faulty removal can only ever delete inside them. Listing the
# cases (--gtest_list_tests, for ctest's discovery) runs in the session itself.
#   run_in_clone.sh DRIVE_FOLDER PROGRAM --gtest_filter=SUITE.CASE [ARGUMENTS...]
#   run_in_clone.sh DRIVE_FOLDER PROGRAM --gtest_list_tests
set -u
here=$(cd "$(dirname "$0")" && pwd)
session=${PAVO_WINE_DIR:-$here/../../../build/wine}
# The session's untouched template when it keeps one, else its prefix.
source_prefix="$session/template"
[ -f "$source_prefix/.pavo-ready" ] || source_prefix="$session/prefix"
if [ ! -f "$session/env" ] || [ ! -f "$source_prefix/.pavo-ready" ]; then
  echo "run_in_clone: no Wine session in $session (run scripts/wine-session.sh start)" >&2
  exit 125
fi
drive=$(cd "$1" && pwd) program=$2
shift 2
. "$session/env"
name=""
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec wine "$program" "$@" </dev/null ;;
    --gtest_filter=*) name=${arg#--gtest_filter=} ;;
  esac
done
case "$name" in
  ""|*[!A-Za-z0-9_.]*) echo "run_in_clone: one case by its full name (--gtest_filter=SUITE.CASE)" >&2; exit 2 ;;
esac
if [ "$(cd "$(dirname "$program")" && pwd)" != "$drive" ]; then
  echo "run_in_clone: $program does not lie on the test drive $drive" >&2
  exit 2
fi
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
wine "T:\\$(basename "$program")" "$@" </dev/null
rc=$?
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
[ "$rc" = 0 ] && rm -rf "$work"
exit $rc
