#!/usr/bin/env bash
# The metadata of pavo build --metadata read back from a real installation
# under Wine, in a copy of the test session's prefix: the setup run with the
# winget manifest's own switches, the software list holding the values its
# AppsAndFeaturesEntries and the Intune detection rule name, and the exit
# codes its ExpectedReturnCodes list: 1618 while another instance runs, 1603
# for a failure (the runtime's own code in the log).
#   metadata_wine_test.sh NATIVE_PAVO SOURCE_DIR WORK_DIR
set -uo pipefail
pavo=$1 source=$2 work=$3
[ -x "$pavo" ] || { echo "no native pavo at $pavo (scripts/build.sh builds it)"; exit 77; }
python3 -c 'import yaml' 2> /dev/null || { echo "python3-yaml is needed"; exit 77; }
. "$source/tests/support/prefix_copy.sh"

# A command line exactly as written, through a batch file; prints the whole
# exit code (the host would see only its low 8 bits).
run() {
  printf '@%s\r\n@echo %%ERRORLEVEL%%> "%s"\r\n' "$1" "$(winepath -w "$work/code.txt")" > "$work/run.bat"
  wine cmd /c "$(winepath -w "$work/run.bat")" < /dev/null > /dev/null 2>&1
  tr -d '\r\n ' < "$work/code.txt"
}

"$pavo" build "$source/examples/example-product/pavo.toml" -o "$work/setup.exe" -q --metadata "$work/metadata" ||
  fail "pavo build --metadata"
/usr/bin/python3 "$source/tests/e2e/metadata/winget_rules.py" "$work/metadata" "$work/setup.exe" > /dev/null ||
  fail "the metadata breaks winget's rules"
# The manifests' facts, one per line: NAME=VALUE.
python3 - "$work/metadata" > "$work/facts.txt" <<'PY' || fail "reading the manifests"
import glob, json, sys, yaml
folder = sys.argv[1]
installer = yaml.safe_load(open(glob.glob(folder + '/*.installer.yaml')[0], encoding='utf-8'))
entry = installer['AppsAndFeaturesEntries'][0]
rule = json.load(open(folder + '/intune.json'))['detectionRules'][0]
codes = {c['ReturnResponse']: c['InstallerReturnCode'] for c in installer['ExpectedReturnCodes']}
facts = dict(silent=installer['InstallerSwitches']['Silent'], location=installer['InstallerSwitches']['InstallLocation'],
             log=installer['InstallerSwitches']['Log'], product=installer['ProductCode'], name=entry['DisplayName'],
             publisher=entry['Publisher'], version=entry['DisplayVersion'], key=rule['keyPath'],
             detect_value=rule['valueName'], detect=rule['detectionValue'], in_progress=codes['installInProgress'],
             failed=codes['contactSupport'])
for k, v in facts.items():
    print(f'{k}={v}')
PY
fact() { sed -n "s/^$1=//p" "$work/facts.txt"; }
setup=$(winepath -w "$work/setup.exe")
folder='C:\Meta Test\Pavo'
location=$(fact location) log=$(fact log)
line="\"$setup\" $(fact silent) ${location//<INSTALLPATH>/$folder} ${log//<LOGPATH>/C:\\meta log.txt}"
echo "== $line"
code=$(run "$line")
[ "$code" = 0 ] || fail "the manifest's switches: exit code $code"
[ -f "$drive_c/Meta Test/Pavo/hello.cmd" ] || fail "not installed into the manifest's InstallLocation"
grep -q '^exit code: 0' "$drive_c/meta log.txt" || fail "no log at the manifest's Log path"

echo "== the software list as the manifests name it"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(fact product)"
[ "$(value "$key" DisplayName)" = "$(fact name)" ] || fail "DisplayName is not the manifest's"
[ "$(value "$key" Publisher)" = "$(fact publisher)" ] || fail "Publisher is not the manifest's"
[ "$(value "$key" DisplayVersion)" = "$(fact version)" ] || fail "DisplayVersion is not the manifest's"
[ "$(value "$key" InstallLocation)" = "$folder" ] || fail "InstallLocation is not the folder given"
[ "$(value "$(fact key)" "$(fact detect_value)")" = "$(fact detect)" ] || fail "the Intune detection rule finds no match"

echo "== a second instance under /Q: $(fact in_progress)"
wine "$work/setup.exe" < /dev/null > /dev/null 2>&1 &
for _ in $(seq 50); do
  code=$(run "\"$setup\" /Q /D=\"C:\\Second\" /L=\"C:\\second log.txt\"")
  [ "$code" = "$(fact in_progress)" ] && break
  sleep 0.2
done
[ "$code" = "$(fact in_progress)" ] || fail "a second instance exited with $code"

echo "== a failure under /Q: $(fact failed)"
wineserver -k > /dev/null 2>&1; wineserver -w > /dev/null 2>&1
wineserver -p < /dev/null > /dev/null 2>&1
wine cmd /c exit < /dev/null > /dev/null 2>&1
code=$(run "\"$setup\" /Q /D=\"C:\\meta log.txt\\x\" /L=\"C:\\failed log.txt\"")
[ "$code" = "$(fact failed)" ] || fail "a failed run exited with $code"
grep -q '^exit code: 5' "$drive_c/failed log.txt" || fail "the log does not keep the runtime's code"
echo "metadata: ok"
