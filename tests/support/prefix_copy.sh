# Sourced by the shell suites that install under Wine: a copy of the test
# session's prefix in $work with a server of its own, stopped however the run
# ends. Expects $source (the source tree) and $work (emptied here); defines
# $drive_c, fail, run (a command line exactly as written, through a batch
# file, as wine would quote its arguments again; prints the exit code, 0-255)
# and value (one registry value's data, as reg prints it).
session=${PAVO_WINE_DIR:-$source/build/wine}
template="$session/template"
[ -f "$template/.pavo-ready" ] || template="$session/prefix"
if [ ! -f "$session/env" ] || [ ! -f "$template/.pavo-ready" ]; then
  echo "no Wine session in $session (scripts/wine-session.sh start)"; exit 125
fi
. "$session/env"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

cp -a "$template" "$work/prefix"
[ -z "$(find "$work/prefix/drive_c/users" -type l | head -1)" ] || fail "the prefix's user folders link out of it"
export WINEPREFIX="$work/prefix"
trap 'wineserver -k > /dev/null 2>&1' EXIT
trap 'exit 143' TERM INT
wineserver -p < /dev/null > /dev/null 2>&1
wine cmd /c exit < /dev/null > /dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"

run() {
  printf '@%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$1" > "$work/run.bat"
  wine cmd /c "$(winepath -w "$work/run.bat")" < /dev/null > /dev/null 2>&1
  echo $?
}
value() {
  wine reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
