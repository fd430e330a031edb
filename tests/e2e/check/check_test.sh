#!/usr/bin/env bash
# pavo check under Wine: the example passes; packages made to fail are named
# by what is wrong with them. Each check makes its own prefix below the work
# folder (TMPDIR), so they run side by side.
#   check_test.sh PAVO SOURCE_DIR WORK_DIR
set -uo pipefail
pavo=$1 source=$2 work=$3
[ -x "$pavo" ] || { echo "no pavo at $pavo"; exit 77; }
command -v wine > /dev/null || { echo "no Wine: pavo check cannot run"; exit 77; }
[ -f "$source/build/win32/runtime/setup_zlib.exe" ] || { echo "no Windows tree (scripts/build.sh)"; exit 77; }
rm -rf "$work"
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
fail() { echo "FAIL: $*"; exit 1; }

# A product of one text file, its project's further lines on stdin.
product() {
  mkdir -p "$work/$1"
  printf 'hello\r\n' > "$work/$1/readme.txt"
  { printf '[product]\nname = "Check %s"\nversion = "1.0"\npublisher = "Pavo Tests"\n' "$1"; cat
    printf '[[files]]\nsource = "readme.txt"\n'; } > "$work/$1/pavo.toml"
  "$pavo" build "$work/$1/pavo.toml" -o "$work/$1/setup.exe" -q || fail "pavo build $1"
}

"$pavo" build "$source/examples/example-product/pavo.toml" -o "$work/example.exe" -q || fail "pavo build example"
# A program it runs at the end would write beside the installation, past the
# log, or change the software list's version; the check's /Q run starts
# neither (an unattended run starts nothing), so both pass.
mkdir -p "$work/stray" "$work/version"
printf '@echo stray> C:\\windows\\pavo-stray.txt\r\n' > "$work/stray/after.cmd"
printf '@reg add "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Check version" /v DisplayVersion /d 9.9 /f\r\n' \
  > "$work/version/after.cmd"
for name in stray version; do
  product $name <<'TOML'
[[files]]
source = "after.cmd"
run = "at-end"
TOML
done
# The uninstaller's registry list without the uninstall key.
product key <<'TOML'
[uninstaller]
remove_uninstall_key = false
TOML
# Exits 0 at once: the entry point patched to xor eax,eax; ret.
cp "$work/example.exe" "$work/nothing.exe"
python3 - "$work/nothing.exe" <<'PY' || fail "patching the entry point"
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
pe = struct.unpack_from('<I', data, 0x3C)[0]
sections, optional = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
entry = struct.unpack_from('<I', data, pe + 40)[0]
table = pe + 24 + optional
for i in range(sections):
    va, raw_size, raw = struct.unpack_from('<III', data, table + 40 * i + 12)
    if va <= entry < va + raw_size:
        data[raw + entry - va:raw + entry - va + 3] = b'\x31\xc0\xc3'
        break
else:
    sys.exit(1)
open(sys.argv[1], 'wb').write(data)
PY

# check NAME SETUP [OPTION...]: the report in NAME.txt, the exit code in NAME.rc.
check() {
  local name=$1
  shift
  "$pavo" check "$@" > "$work/$name.txt" 2>&1
  echo $? > "$work/$name.rc"
}
check example "$work/example.exe" --json "$work/example.json" &
check stray "$work/stray/setup.exe" --json "$work/stray.json" &
check version "$work/version/setup.exe" &
check key "$work/key/setup.exe" &
check nothing "$work/nothing.exe" --keep &
wait

# expect NAME EXIT-CODE LINE...: the exit code, and each line in the report.
expect() {
  local name=$1 code=$2
  shift 2
  [ "$(cat "$work/$name.rc")" = "$code" ] || { cat "$work/$name.txt"; fail "$name: exit code $(cat "$work/$name.rc"), not $code"; }
  for line in "$@"; do
    grep -qF -- "$line" "$work/$name.txt" || { cat "$work/$name.txt"; fail "$name: no \"$line\""; }
  done
}
expect example 0 "passed: the installation matched its package and the uninstall left nothing" \
  "added shortcut: C:\\users\\" "added key: HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pavo Example"
expect stray 0 "passed: the installation matched its package and the uninstall left nothing"
expect version 0 "passed: the installation matched its package and the uninstall left nothing"
grep -qF "pavo-stray.txt" "$work/stray.txt" && fail "stray: /Q started the program"
expect key 10 "problem: left after the uninstall: key added: HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Check key"
expect nothing 10 "problem: the setup exited with 0 but installed nothing" "problem: the setup made no software-list entry" \
  "prefix kept: $work/tmp/"
for name in key nothing; do
  grep -q '^passed' "$work/$name.txt" && fail "$name passed"
done

echo "== the JSON report"
python3 - "$work/example.json" "$work/stray.json" <<'PY' || fail "the JSON reports"
import json, sys
example, stray = (json.load(open(f)) for f in sys.argv[1:])
assert example['passed'] is True and example['problems'] == [], example['problems']
assert example['install']['exitCode'] == 0 and example['uninstall']['exitCode'] == 0
assert example['entry']['values']['DisplayVersion'] == '1.0.0'
assert example['uninstall']['leftovers'] == []
assert any(c['path'].endswith('\\hello.cmd') and c['what'] == 'added' for c in example['install']['changes'])
assert stray['passed'] is True and stray['uninstall']['leftovers'] == []
PY
kept=$(sed -n 's/^prefix kept: //p' "$work/nothing.txt")
[ -d "$kept/drive_c" ] || fail "the kept prefix is not there"
[ -z "$(find "$kept/drive_c/users" -type l)" ] || fail "the prefix's user folders link to the host"
[ ! -e "$kept/dosdevices/z:" ] || fail "the prefix maps the host's root"
[ -z "$(ls "$work/tmp" | grep -v "^$(basename "$(dirname "$kept")")$")" ] || fail "a check left its prefix behind"

echo "== without Wine"
PATH=/nonexistent "$pavo" check "$work/example.exe" > "$work/nowine.txt" 2>&1
[ $? = 11 ] && grep -q "needs Wine" "$work/nowine.txt" || { cat "$work/nowine.txt"; fail "no clear message without Wine"; }
if ! command -v wine64 > /dev/null && [ ! -e /usr/lib/wine/wine64 ]; then
  "$pavo" check "$work/example.exe" --arch x64 > "$work/nowine64.txt" 2>&1
  [ $? = 11 ] && grep -q "wine64" "$work/nowine64.txt" || { cat "$work/nowine64.txt"; fail "no clear message without wine64"; }
fi
echo "check: ok"
