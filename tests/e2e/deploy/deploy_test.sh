#!/usr/bin/env bash
# Deployment as a deployment tool does it, under Wine in a copy of the test
# session's prefix: the example built by the native pavo and installed with
# /Q, /D= and /L=; the software list's values read back from the registry and
# removed with the product by the quiet uninstall command; a setup and its
# uninstaller signed with a throw-away certificate made here, which install
# and still verify; the two-language example's second language read back.
#   deploy_test.sh NATIVE_PAVO SOURCE_DIR WORK_DIR
set -uo pipefail
pavo=$1 source=$2 work=$3
[ -x "$pavo" ] || { echo "no native pavo at $pavo (scripts/build.sh builds it)"; exit 77; }
command -v osslsigncode > /dev/null && command -v openssl > /dev/null ||
  { echo "osslsigncode and openssl are needed (scripts/setup-deps.sh)"; exit 77; }
. "$source/tests/support/prefix_copy.sh"

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pavo Example'

echo "== the example, unattended, into a folder of the command line, with a log"
"$pavo" build "$source/examples/example-product/pavo.toml" -o "$work/setup.exe" -q || fail "pavo build"
setup=$(winepath -w "$work/setup.exe")
# Spaces, and a path variable's name that stays as it is.
code=$(run "\"$setup\" /Q /D=\"C:\\Deploy Test\\#Windows#\\Pavo\" /L=\"C:\\deploy log.txt\"")
[ "$code" = 0 ] || fail "exit code $code"
folder="$drive_c/Deploy Test/#Windows#/Pavo"
[ -f "$folder/hello.cmd" ] && [ -f "$folder/data/maps/index.txt" ] || fail "not installed into the given folder"
[ -f "$folder/Uninstal.exe" ] || fail "no uninstaller in the given folder"
[ ! -e "$drive_c/Program Files/Pavo Example" ] || fail "installed into the package's default folder as well"
log=$(tr -d '\r' < "$drive_c/deploy log.txt")
echo "$log"
grep -q '^mode: unattended$' <<<"$log" || fail "the log names no mode"
grep -qF 'destination: C:\Deploy Test\#Windows#\Pavo\' <<<"$log" || fail "the log names no destination"
items=$("$pavo" inspect --json "$work/setup.exe" | grep -c '"fileName"')
# Every item of the first language (the inspection lists both languages').
[ "$(grep -c '^installed: \|^folder: ' <<<"$log")" = "$((items / 2))" ] || fail "the log does not name every item ($items listed)"
while IFS= read -r file; do
  windows="C:\\Deploy Test\\#Windows#\\Pavo\\${file//\//\\}"
  grep -qxF "installed: $windows" <<<"$log" || fail "the log does not name $windows"
done < <(cd "$folder" && find . -type f | sed 's|^\./||')
grep -qx 'exit code: 0' <<<"$log" || fail "the log names no exit code"

echo "== the software list"
[ "$(value "$uninstall_key" DisplayName)" = "Pavo Example" ] || fail "DisplayName"
[ "$(value "$uninstall_key" DisplayVersion)" = "1.0.0" ] || fail "DisplayVersion"
[ "$(value "$uninstall_key" Publisher)" = "The Pavo Project" ] || fail "Publisher"
[ "$(value "$uninstall_key" URLInfoAbout)" = "https://example.com/pavo" ] || fail "URLInfoAbout"
[ "$(value "$uninstall_key" InstallLocation)" = 'C:\Deploy Test\#Windows#\Pavo' ] || fail "InstallLocation"
[ "$(value "$uninstall_key" DisplayIcon)" = 'C:\Deploy Test\#Windows#\Pavo\Uninstal.exe' ] || fail "DisplayIcon"
[ "$(value "$uninstall_key" NoModify)" = 0x1 ] && [ "$(value "$uninstall_key" NoRepair)" = 0x1 ] || fail "NoModify, NoRepair"
size=$(value "$uninstall_key" EstimatedSize)
[ -n "$size" ] && [ $((size)) -ge 1 ] && [ $((size)) -le 64 ] || fail "EstimatedSize $size"
uninstall=$(value "$uninstall_key" UninstallString)
quiet=$(value "$uninstall_key" QuietUninstallString)
[ "$quiet" = "$uninstall /Q" ] || fail "QuietUninstallString \"$quiet\""

echo "== removed by the quiet uninstall command, entry and all"
code=$(run "$quiet")
[ "$code" = 0 ] || fail "the quiet uninstall exited with $code"
for _ in $(seq 100); do [ -e "$folder" ] || break; sleep 0.1; done
[ ! -e "$folder/hello.cmd" ] || fail "files left after the quiet uninstall"
wine reg query "$uninstall_key" > /dev/null 2>&1 && fail "the uninstall key is left"

echo "== \\\\?\\ and \\\\.\\ destinations, switches quoted whole: installed into the plain folder and removed"
# setup.exe /Q "/D=\\?\C:\Deploy QQ" "/L=C:\qq log.txt", and the same with \\.\
for prefix in '\\?\' '\\.\'; do
  rm -f "$drive_c/qq log.txt"
  code=$(run "\"$setup\" /Q \"/D=${prefix}C:\\Deploy QQ\\x\\..\" \"/L=C:\\qq log.txt\"")
  [ "$code" = 0 ] || fail "$prefix: exit code $code"
  [ -f "$drive_c/Deploy QQ/hello.cmd" ] || fail "$prefix: not installed into C:\\Deploy QQ"
  grep -qxF 'destination: C:\Deploy QQ\' < <(tr -d '\r' < "$drive_c/qq log.txt") || fail "$prefix: the log's destination"
  [ "$(value "$uninstall_key" InstallLocation)" = 'C:\Deploy QQ' ] || fail "$prefix: InstallLocation"
  code=$(run "$(value "$uninstall_key" QuietUninstallString)")
  [ "$code" = 0 ] || fail "$prefix: the quiet uninstall exited with $code"
  for _ in $(seq 100); do [ -e "$drive_c/Deploy QQ/hello.cmd" ] || break; sleep 0.1; done
  [ ! -e "$drive_c/Deploy QQ/hello.cmd" ] || fail "$prefix: files left after the quiet uninstall"
  wine reg query "$uninstall_key" > /dev/null 2>&1 && fail "$prefix: the uninstall key is left"
done

echo "== /L= naming the package is refused, and the package stays"
# setup.exe /Q /L=setup.exe
cp "$work/setup.exe" "$work/setup.copy"
code=$(run "\"$setup\" /Q \"/L=$setup\"")
[ "$code" = $((1603 % 256)) ] || fail "exit code $code for a log over the package"
cmp -s "$work/setup.exe" "$work/setup.copy" || fail "the package was overwritten"
wine reg query "$uninstall_key" > /dev/null 2>&1 && fail "installed although the log was refused"

echo "== a destination that cannot be made fails with its message in the log"
code=$(run "\"$setup\" /Q /D=\"C:\\deploy log.txt\\x\" /L=\"C:\\failed log.txt\"")
# 1603 (a failure, under /Q) as the 8 bits the host sees; the log keeps the runtime's 5.
[ "$code" = $((1603 % 256)) ] || fail "exit code $code for an unusable destination"
log=$(tr -d '\r' < "$drive_c/failed log.txt")
grep -q '^failed: ' <<<"$log" && grep -qx 'exit code: 5' <<<"$log" || { echo "$log"; fail "the failed run's log"; }
grep -q '^installed: ' <<<"$log" && fail "a failed run logs installed items"

echo "== signed: the uninstaller before it is carried, and the setup, both with the project's resources"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Pavo deploy test" > /dev/null 2>&1 || fail "openssl req"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" \
  -passout pass:throwaway > /dev/null 2>&1 || fail "openssl pkcs12"
"$pavo" new "$work/signed product" > /dev/null || fail "pavo new"
# The project's resources in both programs, and a ProductTarget record that this
# runtime skips: the product installs as before.
cp "$source/runtime/resources/pavo.ico" "$work/signed product/product.ico"
sed -i '/^\[product\]/a scope = "either"\ndescription = "Signed Product Setup"\ncopyright = "(c) Pavo deploy test"\nsetup_icon = "product.ico"' \
  "$work/signed product/pavo.toml"
cat >> "$work/signed product/pavo.toml" <<'TOML'

[[registry]]
root = "HKCU"
key = 'Software\Pavo Deploy Test'
data = '#InstallDir#'
TOML
cat >> "$work/signed product/pavo.toml" <<TOML

[signing]
command = ["osslsigncode", "sign", "-pkcs12", "$work/signer.p12", "-pass", "{password}", "-n", "Pavo deploy test",
           "-in", "{input}", "-out", "{output}"]
password_env = "PAVO_TEST_SIGNING_PASSWORD"
TOML
output=$(PAVO_TEST_SIGNING_PASSWORD=throwaway "$pavo" build "$work/signed product/pavo.toml" -o "$work/signed.exe" 2>&1) ||
  { echo "$output"; fail "the signed build"; }
grep -q throwaway <<<"$output" && fail "the build printed the password"
osslsigncode verify -CAfile "$work/cert.pem" "$work/signed.exe" > "$work/verify.txt" 2>&1 ||
  { cat "$work/verify.txt"; fail "the signed setup does not verify"; }
inspect=$("$pavo" inspect "$work/signed.exe") || fail "inspect of the signed setup"
for want in 'identity: "Pavo.Setup"' 'executionLevel: "highestAvailable"' 'FileDescription "Signed Product Setup"' \
            'LegalCopyright "(c) Pavo deploy test"' 'longPathAware "true"' 'name "ProductTarget"' 'scope: "either"'; do
  grep -qF "$want" <<<"$inspect" || { echo "$inspect" | head -30; fail "inspect lacks $want"; }
done
code=$(run "\"$(winepath -w "$work/signed.exe")\" /Q /D=\"C:\\Signed Product\"")
[ "$code" = 0 ] || fail "the signed setup exited with $code"
[ -f "$drive_c/Signed Product/readme.txt" ] || fail "the signed setup installed nothing"
# The log went inside the certificate table: the installed uninstaller is still signed.
osslsigncode verify -CAfile "$work/cert.pem" "$drive_c/Signed Product/Uninstal.exe" > "$work/verify.txt" 2>&1 ||
  { cat "$work/verify.txt"; fail "the installed uninstaller's signature broke"; }
code=$(run "\"C:\\Signed Product\\Uninstal.exe\" /Q")
[ "$code" = 0 ] || fail "the signed uninstaller exited with $code"
for _ in $(seq 100); do [ -e "$drive_c/Signed Product/readme.txt" ] || break; sleep 0.1; done
[ ! -e "$drive_c/Signed Product/readme.txt" ] || fail "the signed uninstaller found no log"

echo "== the example's second language"
inspect=$("$pavo" inspect "$work/setup.exe")
grep -q 'name: "Deutsch"' <<<"$inspect" && grep -q 'languageId: "0x0407"' <<<"$inspect" || fail "no German language"
grep -qF '"< &Zurück", "&Weiter >"' <<<"$inspect" || fail "the German buttons are missing"
grep -qF 'Die Versionshinweise sagen Ihnen' <<<"$inspect" || fail "the German finish text is missing"
echo "deployment: ok"
