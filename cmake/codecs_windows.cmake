# Codecs of the Windows builds, all static.
#  pavo_zlib   Debian's mingw zlib (whole library): tests and the packaging tool.
#  pavo_bz2    libbzip2 from Debian's source package (scripts/fetch-source.sh).
#  pavo_inflate  zlib's inflate alone, from Debian's source package, without
#              gzip support: what the runtime links, for its size.
# Everything is built without unwind tables, which would otherwise keep every
# function alive and defeat --gc-sections (the compressor half of libbzip2 is
# dropped this way). -flto: the runtime optimises them together with its own code.
set(PAVO_SMALL_C_FLAGS -Os -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables -fno-unwind-tables -w -flto=auto)

find_library(ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(ZLIB_INCLUDE zlib.h REQUIRED)
add_library(pavo_zlib INTERFACE)
target_link_libraries(pavo_zlib INTERFACE ${ZLIB_STATIC})
target_include_directories(pavo_zlib INTERFACE ${ZLIB_INCLUDE})

set(BZIP2_SOURCE_DIR "" CACHE PATH "unpacked bzip2 source package")
if(NOT EXISTS "${BZIP2_SOURCE_DIR}/bzlib.h")
  message(FATAL_ERROR "BZIP2_SOURCE_DIR must name the unpacked bzip2 sources (scripts/fetch-source.sh bzip2)")
endif()
set(_bz ${BZIP2_SOURCE_DIR})
add_library(pavo_bz2 STATIC ${_bz}/blocksort.c ${_bz}/huffman.c ${_bz}/crctable.c
    ${_bz}/randtable.c ${_bz}/compress.c ${_bz}/decompress.c ${_bz}/bzlib.c
    ${CMAKE_SOURCE_DIR}/cmake/bz_internal_error.c)
target_include_directories(pavo_bz2 PUBLIC ${_bz})
target_compile_definitions(pavo_bz2 PUBLIC BZ_NO_STDIO)
target_compile_options(pavo_bz2 PRIVATE ${PAVO_SMALL_C_FLAGS})

set(ZLIB_SOURCE_DIR "" CACHE PATH "unpacked zlib source package")
if(EXISTS "${ZLIB_SOURCE_DIR}/inflate.c")
  set(_z ${ZLIB_SOURCE_DIR})
  add_library(pavo_inflate STATIC ${_z}/inflate.c ${_z}/inftrees.c ${_z}/inffast.c
      ${_z}/adler32.c ${_z}/zutil.c)
  # Not Z_SOLO: that would also turn zlib's memcpy into a byte loop, and
  # inflate copies every byte it writes through it. BUILDFIXED makes the fixed
  # Huffman tables at their first use instead of carrying 2 KB of them (the
  # runtime has one thread).
  target_compile_definitions(pavo_inflate PRIVATE NO_GZIP BUILDFIXED)
  target_compile_options(pavo_inflate PRIVATE ${PAVO_SMALL_C_FLAGS})
  target_include_directories(pavo_inflate PUBLIC ${_z})
else()
  message(WARNING "ZLIB_SOURCE_DIR not set: the runtime links the whole mingw zlib")
  add_library(pavo_inflate INTERFACE)
  target_link_libraries(pavo_inflate INTERFACE pavo_zlib)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/codecs_lzma.cmake)
