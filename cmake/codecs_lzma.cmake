# LZMA from the LZMA SDK's C sources (public domain) in Debian's lzma source
# package (scripts/fetch-source.sh lzma), natively and for Windows alike: the
# native pavo and pavo.exe then write the same bytes.
#  pavo_lzma      the encoder (single-threaded: the same output on any machine)
#                 and the decoder, for the tool and the tests.
#  pavo_lzma_dec  the decoder alone, for the runtime.
set(LZMA_SOURCE_DIR "" CACHE PATH "unpacked lzma source package (the LZMA SDK)")
if(NOT EXISTS "${LZMA_SOURCE_DIR}/C/LzmaDec.c")
  message(FATAL_ERROR "LZMA_SOURCE_DIR must name the unpacked lzma sources (scripts/fetch-source.sh lzma)")
endif()
set(_lz ${LZMA_SOURCE_DIR}/C)
add_library(pavo_lzma_dec STATIC ${_lz}/LzmaDec.c)
target_include_directories(pavo_lzma_dec PUBLIC ${_lz})
add_library(pavo_lzma STATIC ${_lz}/LzmaEnc.c ${_lz}/LzFind.c)
target_compile_definitions(pavo_lzma PUBLIC _7ZIP_ST)
target_link_libraries(pavo_lzma PUBLIC pavo_lzma_dec)
set_target_properties(pavo_lzma pavo_lzma_dec PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(PAVO_WINDOWS)
  # The decoder is where an LZMA install spends its time, and its runtime has
  # the room: -O2 costs 1.5 KB and installs a 33 MiB product about 12% faster
  # under Wine (median 0.53 s against 0.60 s). -DPAVO_LZMA_DECODER_OPT=-Os to
  # measure again.
  if(NOT DEFINED PAVO_LZMA_DECODER_OPT)
    set(PAVO_LZMA_DECODER_OPT -O2)
  endif()
  target_compile_options(pavo_lzma_dec PRIVATE ${PAVO_LZMA_DECODER_OPT} -fno-tree-loop-distribute-patterns -ffunction-sections
      -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables -w -flto=auto)
  target_compile_options(pavo_lzma PRIVATE ${PAVO_SMALL_C_FLAGS})
else()
  target_compile_options(pavo_lzma PRIVATE -O2 -w)
  target_compile_options(pavo_lzma_dec PRIVATE -O2 -w)
endif()
