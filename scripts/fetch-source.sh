#!/usr/bin/env bash
# fetch-source.sh PACKAGE [DIR]: unpacks Debian's source package PACKAGE into
# DIR (default build/deps) once, and prints the folder that holds its sources.
# The version found or unpacked is reported on standard error; when no version
# can be unpacked it fails with apt-get's own messages. Nothing of it is committed.
set -euo pipefail
pkg=$1
dest=${2:-"$(cd "$(dirname "$0")/.." && pwd)/build/deps"}
case "$pkg" in
  bzip2) marker=bzlib.h ;;
  zlib) marker=inflate.c ;;
  lzma) marker=C/LzmaDec.c ;;   # the LZMA SDK's C sources (public domain)
  *) echo "fetch-source: unknown package $pkg" >&2; exit 2 ;;
esac
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
find_in() {
  find "$1" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" 2>/dev/null | sort | while read -r d; do
    [ -f "$d/$marker" ] && echo "$d"
  done | head -n 1
}
version_of() { sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$1/debian/changelog" 2>/dev/null; }

found=$(find_in "$dest")
if [ -n "$found" ]; then
  echo "fetch-source: $pkg $(version_of "$found") in $found" >&2
  echo "$found"
  exit 0
fi

# Unpacked in a folder of its own first, so that a broken run never leaves
# something that looks like sources.
work=$(mktemp -d "$dest/.fetch-$pkg.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/apt.log
unpack() { (cd "$work" && apt-get source -qq "$1") >> "$log" 2>&1; }
# The newest version may live only in an archive without sources (security
# updates); then the versions the source lists know are tried, newest first.
if ! unpack "$pkg"; then
  for v in $(apt-cache showsrc "$pkg" 2>> "$log" | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
    unpack "$pkg=$v" && break
  done
fi
unpacked=$(find_in "$work")
if [ -z "$unpacked" ]; then
  echo "fetch-source: apt-get source $pkg unpacked nothing:" >&2
  sed 's/^/  /' "$log" >&2
  echo "fetch-source: apt needs a deb-src entry for Debian's archive (scripts/setup-deps.sh adds one)" >&2
  exit 1
fi
target="$dest/$(basename "$unpacked")"
rm -rf "$target"
mv "$unpacked" "$target"
echo "fetch-source: $pkg $(version_of "$target") unpacked into $target" >&2
echo "$target"
