#!/usr/bin/env bash
# pavo as a user gets it: installed into a fresh prefix with cmake --install,
# then used without --runtime on the example and on a project `pavo new`
# wrote; and the Debian package, which must hold the same layout.
# Arguments: the native build folder, the source folder, a scratch folder.
set -euo pipefail
build=$1 source=$2 work=$3
programs=$(sed -n 's/^PAVO_WINDOWS_PROGRAMS_DIR:PATH=//p' "$build/CMakeCache.txt")
if [ ! -f "$programs/setup_zlib.exe" ] || [ ! -f "$programs/setup_lzma.exe" ] || [ ! -f "$programs/uninstaller.exe" ]; then
  echo "no Windows programs in $programs: build the Windows tree first (scripts/build.sh)"; exit 77
fi
rm -rf "$work"; mkdir -p "$work"
unset PAVO_RUNTIME PAVO_UNINSTALLER
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
layout() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }
expected="bin/pavo
share/pavo/pavo-project.schema.json
share/pavo/setup_bzip2.exe
share/pavo/setup_lzma.exe
share/pavo/setup_mixed.exe
share/pavo/setup_zlib.exe
share/pavo/uninstaller.exe"
[ "$(layout "$prefix" | grep -v '^share/doc/')" = "$expected" ] || { layout "$prefix"; fail "installed layout"; }
for method in zlib bzip2 lzma mixed; do
  cmp "$prefix/share/pavo/setup_$method.exe" "$programs/setup_$method.exe" || fail "installed $method runtime differs"
done

# The installed tool names its own runtime, not the build tree's.
version=$("$prefix/bin/pavo" --version)
echo "$version"
grep -q "^pavo [0-9]" <<<"$version" || fail "--version names no version"
for method in zlib bzip2 lzma mixed; do
  grep -qF "runtime ($method): $prefix/share/pavo/setup_$method.exe ($(wc -c < "$prefix/share/pavo/setup_$method.exe") bytes)" <<<"$version" ||
    fail "--version names another $method runtime or no size"
done
grep -qF "uninstaller: $prefix/share/pavo/uninstaller.exe" <<<"$version" || fail "--version names no uninstaller"

# The README's command, from the build tree and from the prefix.
(cd "$work" && "$build/tool/pavo" build "$source/examples/example-product/pavo.toml" -o from-build.exe -q) ||
  fail "the build tree's pavo does not build the example without --runtime"
(cd "$work" && "$prefix/bin/pavo" build "$source/examples/example-product/pavo.toml" -o setup.exe -q) ||
  fail "the installed pavo does not build the example without --runtime"
"$prefix/bin/pavo" verify "$work/setup.exe" > /dev/null || fail "the installed pavo's example does not verify"
"$prefix/bin/pavo" inspect "$work/setup.exe" > "$work/inspect.txt"
grep -q 'Uninstal.exe' "$work/inspect.txt" || fail "the example carries no uninstaller"
# The runtime by the methods of the streams: the example has zlib and bzip2
# files. The tool
# rewrites the resources, so the code sections are what must match.
on_runtime() {
  python3 - "$prefix/share/pavo/setup_$1.exe" "$2" <<'PY'
import struct, sys
def code(path):
    b = open(path, 'rb').read()
    pe = struct.unpack_from('<I', b, 0x3C)[0]
    count, optional = struct.unpack_from('<HH', b, pe + 6)[0], struct.unpack_from('<H', b, pe + 20)[0]
    table = pe + 24 + optional
    for i in range(count):
        name, _, _, size, raw = struct.unpack_from('<8sIIII', b, table + 40 * i)
        if name.rstrip(b'\0') == b'.text':
            return b[raw:raw + size]
    sys.exit(2)
sys.exit(0 if code(sys.argv[1]) == code(sys.argv[2]) else 1)
PY
}
on_runtime mixed "$work/setup.exe" || fail "the example was not built on the mixed runtime"

"$prefix/bin/pavo" new "$work/fresh project" > /dev/null || fail "pavo new"
head -1 "$work/fresh project/pavo.toml" | grep -qxF "#:schema $prefix/share/pavo/pavo-project.schema.json" ||
  fail "the new project names no installed schema"
"$prefix/bin/pavo" build "$work/fresh project/pavo.toml" -q || fail "a new project does not build as it stands"
"$prefix/bin/pavo" verify "$work/fresh project/setup.exe" > /dev/null || fail "a new project's installer does not verify"
on_runtime zlib "$work/fresh project/setup.exe" || fail "a new (zlib) project was not built on the zlib runtime"
"$prefix/bin/pavo" new "$work/fresh project" > /dev/null 2>&1 && fail "pavo new overwrote a project"

# The Debian package: the same files under /usr.
(cd "$build" && cpack -G DEB -B "$work/packages" > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/packages" -name "pavo_*.deb" | head -1)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | grep -v '^share/doc/' | sort)
[ "$listed" = "$expected" ] || { echo "$listed"; fail "the package's layout differs from the installed one"; }
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "the package names no dependencies"
dpkg-deb -f "$deb" Depends | grep -qw wine && fail "the package depends on Wine"
dpkg-deb -f "$deb" Recommends | grep -qw wine || fail "the package does not recommend Wine (for pavo check)"
echo "install layout, prefix pavo and Debian package: ok"
