# libdeflate: a whole-buffer inflate several times faster than zlib's streaming one, for the
# converters' PNG pictures. scripts/setup fetches Debian's source package at a pinned version into
# build/deps; it is compiled here into a static library for whichever target the preset builds.
set(PICTARA_DEFLATE_VERSION 1.14)
set(PICTARA_DEFLATE_DIR "${PROJECT_SOURCE_DIR}/build/deps/libdeflate-${PICTARA_DEFLATE_VERSION}"
    CACHE PATH "The unpacked libdeflate source")
if(NOT EXISTS "${PICTARA_DEFLATE_DIR}/libdeflate.h")
  message(FATAL_ERROR "libdeflate ${PICTARA_DEFLATE_VERSION} is not in ${PICTARA_DEFLATE_DIR}: run scripts/setup")
endif()
# Only what decompression needs; the x86 CPU feature probe picks its fastest code at run time.
add_library(pictara_deflate STATIC
  ${PICTARA_DEFLATE_DIR}/lib/deflate_decompress.c
  ${PICTARA_DEFLATE_DIR}/lib/zlib_decompress.c
  ${PICTARA_DEFLATE_DIR}/lib/adler32.c
  ${PICTARA_DEFLATE_DIR}/lib/utils.c
  ${PICTARA_DEFLATE_DIR}/lib/x86/cpu_features.c)
target_include_directories(pictara_deflate SYSTEM PUBLIC ${PICTARA_DEFLATE_DIR})
set_target_properties(pictara_deflate PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
# Its own code, its own warnings: ours are not applied to it. Linked statically into the plug-in,
# so nothing is exported from it.
target_compile_options(pictara_deflate PRIVATE -w)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  # The sanitizer build checks our code, and libdeflate in release shape is what users run.
  target_compile_options(pictara_deflate PRIVATE -O2)
endif()
