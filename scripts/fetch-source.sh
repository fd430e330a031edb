#!/usr/bin/env bash
# fetch-source.sh PACKAGE [DIR]: unpacks Debian's source package PACKAGE into
# DIR (default build/deps) once, and prints the folder that holds its sources.
# Nothing of it is committed.
set -euo pipefail
pkg=$1
dest=${2:-"$(cd "$(dirname "$0")/.." && pwd)/build/deps"}
case "$pkg" in
  bzip2) marker=bzlib.h ;;
  zlib) marker=inflate.c ;;
  *) echo "fetch-source: unknown package $pkg" >&2; exit 2 ;;
esac
mkdir -p "$dest"
find_it() { find "$dest" -maxdepth 2 -name "$marker" -path "*/$pkg-*" -printf '%h\n' 2>/dev/null | head -n 1; }
found=$(find_it)
if [ -z "$found" ]; then
  # The newest version may live only in an archive without sources (security
  # updates); then try the versions the source lists know, newest first.
  if ! (cd "$dest" && apt-get source -qq "$pkg" >/dev/null 2>&1); then
    for v in $(apt-cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
      (cd "$dest" && apt-get source -qq "$pkg=$v" >/dev/null 2>&1) && break
    done
  fi
  found=$(find_it)
fi
[ -n "$found" ] || { echo "fetch-source: could not unpack $pkg into $dest" >&2; exit 1; }
echo "$found"
