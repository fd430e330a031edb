# Native builds use the system's zlib and libbzip2.
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
add_library(pavo_zlib INTERFACE)
target_link_libraries(pavo_zlib INTERFACE ZLIB::ZLIB)
add_library(pavo_bz2 INTERFACE)
target_link_libraries(pavo_bz2 INTERFACE BZip2::BZip2)
include(${CMAKE_CURRENT_LIST_DIR}/codecs_lzma.cmake)
