# The fuzz targets (fuzz/*_fuzz.cpp). Two ways to build them from the same sources:
#  - RACELOT_FUZZ=ON, with clang++: the libraries are instrumented for libFuzzer
#    (-fsanitize=fuzzer-no-link plus ASan and UBSan) and each target is a libFuzzer program;
#    `make fuzz` configures build-fuzz this way and runs them.
#  - the ordinary build (g++): each target is linked with a small replay main and its seed corpus
#    is replayed as a ctest, under the sanitizers of the test build.
# Included from the top CMakeLists.txt before the libraries, so that the flags reach them.
option(RACELOT_FUZZ "Build the libFuzzer targets (needs clang++)" OFF)

if(RACELOT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "RACELOT_FUZZ needs clang++ (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

add_subdirectory(fuzz)
