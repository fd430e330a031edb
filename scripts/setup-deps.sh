#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages. Idempotent:
# a second run installs nothing and only checks.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix
  libz-mingw-w64-dev
  wine wine32:i386 fonts-wine xvfb xauth
  googletest libgtest-dev zlib1g-dev libbz2-dev
  libtomlplusplus-dev libcli11-dev nlohmann-json3-dev libstb-dev
  dpkg-dev imagemagick x11-apps
  osslsigncode openssl python3-jsonschema
)

missing=()
need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# The bzip2 source package is fetched by the bzip2 build script; it needs a deb-src line.
src_list=/etc/apt/sources.list.d/pavo-deb-src.sources
if [ ! -f "$src_list" ] && ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src_list"
  need_update=1
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$need_i386" = 1 ]; then dpkg --add-architecture i386; need_update=1; fi
if [ "${#missing[@]}" -gt 0 ] || [ "${need_update:-0}" = 1 ]; then
  apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "dependencies: ok"
