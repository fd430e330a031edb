#!/usr/bin/env bash
# Installations for one user, under Wine in a copy of the test session's
# prefix: a "user" package and an "either" package run with /CURRENTUSER
# install into the user's own programs folder, write their software-list
# entry and shortcut into the user's registry and profile, nothing into
# HKLM nor outside the profile, and their quiet uninstall leaves nothing; an
# "either" package run as the administrator Wine's user is installs for the
# machine; an "x64" package refuses 32-bit Windows with its exit code before
# it changes anything.
#   scope_test.sh NATIVE_PAVO SOURCE_DIR WORK_DIR
set -uo pipefail
pavo=$1 source=$2 work=$3
[ -x "$pavo" ] || { echo "no native pavo at $pavo (scripts/build.sh builds it)"; exit 77; }
. "$source/tests/support/prefix_copy.sh"

# The machine's hive as text, without what Wine itself rewrites at each start
# (the display and device enumeration of a GUI start, performance counters).
machine_hive() {
  rm -f "$work/hklm.reg"
  wine reg export HKLM "$(winepath -w "$work/hklm.reg")" /y < /dev/null > /dev/null 2>&1 || fail "reg export HKLM"
  iconv -f UTF-16LE -t UTF-8 "$work/hklm.reg" | tr -d '\r' |
    awk '/^\[/ { k = tolower($0); skip = (k ~ /^\[hkey_local_machine\\(hardware|system\\currentcontrolset\\(enum|hardware profiles|control\\(deviceclasses|class|video|servicecurrent|session manager))|software\\microsoft\\windows nt\\currentversion\\perflib)/) }
         !skip' > "$1"
}
# Every file and folder of drive C: outside the user profiles, without Wine's own temporary files.
outside_profile() {
  (cd "$drive_c" && find . -path ./users -prune -o -path ./windows/temp -prune -o -print | sort) > "$1"
}
local_appdata=$(wine cmd /c echo %LOCALAPPDATA% 2> /dev/null | tr -d '\r')
programs=$(winepath -u "$local_appdata\\Programs" 2> /dev/null)
[ -n "$local_appdata" ] && [ -d "$(winepath -u "$local_appdata")" ] || fail "no local application data folder ($local_appdata)"
start_menu=$(winepath -u "$(wine cmd /c echo %APPDATA% 2> /dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
common_menu=$(winepath -u "$(wine cmd /c echo %ProgramData% 2> /dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")

# A small product: one file with a shortcut in its group.
project() {   # project FOLDER SCOPE [ARCHITECTURE]
  mkdir -p "$1/app"
  echo "hello" > "$1/app/hello.txt"
  cat > "$1/pavo.toml" <<TOML
[product]
name = "Pavo Scope $2"
version = "1.0"
publisher = "Pavo tests"
scope = "$2"
architecture = "${3:-x86}"

[[files]]
source = "app/hello.txt"
shortcut = { name = "Hello", groups = ["Pavo Scope $2"] }
TOML
  "$pavo" build "$1/pavo.toml" -o "$1/setup.exe" -q || fail "pavo build of the $2 package"
}

for scope in user either; do
  echo "== scope $scope, for the current user"
  project "$work/$scope" "$scope"
  name="Pavo Scope $scope"
  switch=""; [ "$scope" = either ] && switch=" /CURRENTUSER"
  machine_hive "$work/before.txt"
  outside_profile "$work/files-before.txt"
  code=$(run "\"$(winepath -w "$work/$scope/setup.exe")\" /Q$switch /L=\"$local_appdata\\$scope.log\"")
  [ "$code" = 0 ] || fail "exit code $code"
  [ -f "$programs/$name/hello.txt" ] || { ls -R "$programs" 2>&1 | head; fail "not installed into $programs/$name"; }
  [ -f "$start_menu/$name/Hello.lnk" ] || fail "no shortcut in the user's Start menu"
  key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name"
  [ "$(value "$key" DisplayName)" = "$name" ] || fail "no software-list entry in HKCU"
  wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name" > /dev/null 2>&1 &&
    fail "a software-list entry in HKLM"
  machine_hive "$work/after.txt"
  diff "$work/before.txt" "$work/after.txt" > "$work/hklm.diff" || { head -20 "$work/hklm.diff"; fail "HKLM changed"; }
  outside_profile "$work/files-after.txt"
  diff "$work/files-before.txt" "$work/files-after.txt" > "$work/files.diff" ||
    { head -20 "$work/files.diff"; fail "files written outside the profile"; }

  quiet=$(value "$key" QuietUninstallString)
  [ -n "$quiet" ] || fail "no QuietUninstallString"
  code=$(run "$quiet")
  [ "$code" = 0 ] || fail "the quiet uninstall exited with $code"
  for _ in $(seq 100); do [ -e "$programs/$name" ] || break; sleep 0.1; done
  [ ! -e "$programs/$name" ] || { ls -R "$programs/$name"; fail "left in $programs/$name"; }
  [ ! -e "$start_menu/$name" ] || fail "the shortcut group is left"
  wine reg query "$key" > /dev/null 2>&1 && fail "the HKCU entry is left"
  machine_hive "$work/after.txt"
  diff "$work/before.txt" "$work/after.txt" > /dev/null || fail "HKLM changed by the uninstall"
done

echo "== scope either, run by an administrator: for the machine"
code=$(run "\"$(winepath -w "$work/either/setup.exe")\" /Q")
[ "$code" = 0 ] || fail "exit code $code"
[ -f "$drive_c/Program Files/Pavo Scope either/hello.txt" ] || fail "not installed into Program Files"
[ "$(value "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pavo Scope either" DisplayName)" = "Pavo Scope either" ] ||
  fail "no software-list entry in HKLM"
[ -f "$common_menu/Pavo Scope either/Hello.lnk" ] || fail "the shortcut is not in the common Start menu"
[ ! -e "$start_menu/Pavo Scope either" ] || fail "a per-machine shortcut in the user's Start menu"
code=$(run "\"C:\\Program Files\\Pavo Scope either\\Uninstal.exe\" /Q")
[ "$code" = 0 ] || fail "the quiet uninstall exited with $code"
for _ in $(seq 100); do [ -e "$common_menu/Pavo Scope either" ] || break; sleep 0.1; done
[ ! -e "$common_menu/Pavo Scope either" ] || fail "the group is left in the common Start menu"

echo "== scope machine with start_menu = \"user\": the group in the installing user's Start menu"
project "$work/usermenu" machine
sed -i '/^scope = /a start_menu = "user"' "$work/usermenu/pavo.toml"
"$pavo" build "$work/usermenu/pavo.toml" -o "$work/usermenu/setup.exe" -q || fail "pavo build with start_menu"
code=$(run "\"$(winepath -w "$work/usermenu/setup.exe")\" /Q")
[ "$code" = 0 ] || fail "exit code $code"
[ -f "$start_menu/Pavo Scope machine/Hello.lnk" ] || fail "the shortcut is not in the user's Start menu"
[ ! -e "$common_menu/Pavo Scope machine" ] || fail "a shortcut in the common Start menu"
code=$(run "\"C:\\Program Files\\Pavo Scope machine\\Uninstal.exe\" /Q")
[ "$code" = 0 ] || fail "the quiet uninstall exited with $code"
for _ in $(seq 100); do [ -e "$start_menu/Pavo Scope machine" ] || break; sleep 0.1; done
[ ! -e "$start_menu/Pavo Scope machine" ] || fail "the user's group is left"

echo "== winget's manifest of the either package: one installer per scope, chosen by its switch"
"$pavo" build "$work/either/pavo.toml" -o "$work/either/setup.exe" -q --metadata "$work/either/metadata" 2> /dev/null ||
  fail "pavo build --metadata"
/usr/bin/python3 "$source/tests/e2e/metadata/winget_rules.py" "$work/either/metadata" "$work/either/setup.exe" > /dev/null ||
  fail "the metadata breaks winget's rules"
manifest=$(cat "$work/either/metadata/"*.installer.yaml)
grep -q '^Scope:' <<<"$manifest" && fail "a single Scope for an either package"
for want in '  Scope: machine' '    Custom: /ALLUSERS' '  Scope: user' '    Custom: /CURRENTUSER'; do
  grep -qxF -- "$want" <<<"$manifest" || { echo "$manifest"; fail "the manifest lacks \"$want\""; }
done

echo "== architecture x64 on 32-bit Windows: refused before anything changes"
project "$work/x64" machine x64
machine_hive "$work/before.txt"
outside_profile "$work/files-before.txt"
code=$(run "\"$(winepath -w "$work/x64/setup.exe")\" /Q /L=\"C:\\x64.log\"")
# 1633 (this processor type is not supported), as the 8 bits the host sees.
[ "$code" = $((1633 % 256)) ] || fail "exit code $code"
grep -qx 'exit code: -4' < <(tr -d '\r' < "$drive_c/x64.log") || { cat "$drive_c/x64.log"; fail "the log's exit code"; }
rm -f "$drive_c/x64.log"
[ ! -e "$drive_c/Program Files/Pavo Scope machine" ] || fail "the refused package installed"
machine_hive "$work/after.txt"
diff "$work/before.txt" "$work/after.txt" > /dev/null || fail "HKLM changed by the refused package"
outside_profile "$work/files-after.txt"
diff "$work/files-before.txt" "$work/files-after.txt" || fail "files written by the refused package"

echo "== architecture x64 in a 64-bit prefix: the native Program Files"
if [ ! -x /usr/lib/wine/wine64 ]; then
  echo "no wine64 (scripts/setup-deps.sh installs it): the 64-bit half is skipped"
else
  wineserver -k > /dev/null 2>&1
  (
    export WINEPREFIX="$work/prefix64" WINEARCH=win64
    trap 'wineserver -k > /dev/null 2>&1' EXIT
    /usr/lib/wine/wine64 wineboot -i < /dev/null > "$work/boot64.log" 2>&1 || fail "the 64-bit prefix does not boot"
    wineserver -w
    # Its user folders cut from the host's home, as the session's template's.
    find "$WINEPREFIX/drive_c/users" -type l | while IFS= read -r link; do rm -f "$link" && mkdir -p "$link"; done
    [ -z "$(find "$WINEPREFIX/drive_c/users" -type l | head -1)" ] || fail "the 64-bit prefix's user folders link out of it"
    wineserver -p < /dev/null > /dev/null 2>&1
    drive_c="$WINEPREFIX/drive_c"
    code=$(run "\"$(winepath -w "$work/x64/setup.exe")\" /Q")
    [ "$code" = 0 ] || fail "exit code $code in the 64-bit prefix"
    [ -f "$drive_c/Program Files/Pavo Scope machine/hello.txt" ] || fail "not in the native Program Files"
    [ ! -e "$drive_c/Program Files (x86)/Pavo Scope machine" ] || fail "installed into Program Files (x86)"
    key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pavo Scope machine'
    # The software-list entry in 64-bit Windows' own view, none in the 32-bit one.
    quiet=$(wine reg query "$key" /v QuietUninstallString /reg:64 2> /dev/null | tr -d '\r' |
            sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
    [ -n "$quiet" ] || fail "no software-list entry in the 64-bit view"
    wine reg query "$key" /reg:32 > /dev/null 2>&1 && fail "a software-list entry in the 32-bit view"
    code=$(run "$quiet")
    [ "$code" = 0 ] || fail "the quiet uninstall exited with $code"
    for _ in $(seq 100); do [ -e "$drive_c/Program Files/Pavo Scope machine" ] || break; sleep 0.1; done
    [ ! -e "$drive_c/Program Files/Pavo Scope machine" ] || fail "left in the native Program Files"
    wine reg query "$key" /reg:64 > /dev/null 2>&1 && fail "the entry is left in the 64-bit view"
    exit 0
  ) || exit 1
fi
echo "all scope checks passed"
