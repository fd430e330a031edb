#!/usr/bin/env bash
# Configures and builds everything: the native tree (format library, tests,
# fuzz replays, tools) in build/native and the Windows tree (runtime, Win32 and
# end-to-end tests) in build/win32.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAVO_JOBS:-$(nproc)}
bz=$(bash "$root/scripts/fetch-source.sh" bzip2 "$root/build/deps")
zl=$(bash "$root/scripts/fetch-source.sh" zlib "$root/build/deps")
lz=$(bash "$root/scripts/fetch-source.sh" lzma "$root/build/deps")

cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLZMA_SOURCE_DIR="$lz" > "$root/build/native-configure.log"
cmake --build "$root/build/native" -j "$jobs"

cmake -S "$root" -B "$root/build/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBZIP2_SOURCE_DIR="$bz" -DZLIB_SOURCE_DIR="$zl" -DLZMA_SOURCE_DIR="$lz" > "$root/build/win32-configure.log"
cmake --build "$root/build/win32" -j "$jobs"
