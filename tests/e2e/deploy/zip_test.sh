#!/usr/bin/env bash
# The Windows tool's zip (cpack in the Windows tree): pavo.exe with the
# Windows programs (a runtime per method, the uninstaller) and the schema,
# in the layout of the installed tool.
#   zip_test.sh WINDOWS_BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G ZIP -B "$work" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
zip=$(find "$work" -name 'pavo-*.zip' | head -1)
[ -n "$zip" ] || { echo "FAIL: no zip"; exit 1; }
listed=$(cmake -E tar tf "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | grep -v '^share/doc/' | sort)
expected="bin/pavo.exe
share/pavo/pavo-project.schema.json
share/pavo/setup_bzip2.exe
share/pavo/setup_lzma.exe
share/pavo/setup_mixed.exe
share/pavo/setup_zlib.exe
share/pavo/uninstaller.exe"
if [ "$listed" != "$expected" ]; then echo "$listed"; echo "FAIL: the zip's layout"; exit 1; fi
echo "Windows zip: ok ($(basename "$zip"))"
