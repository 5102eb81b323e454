# Build helpers shared by every folder of the tree.

set(OSTREL_WARNINGS -Wall -Wextra)
# All of the tree's code runs on several threads; every target compiles and
# links the same way (the precompiled headers need the same macros everywhere).
add_compile_options(-pthread)
add_link_options(-pthread)
find_package(OpenSSL REQUIRED COMPONENTS Crypto SSL)
find_package(nlohmann_json REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
find_package(RapidJSON QUIET)

# Sanitizers (OSTREL_SANITIZE, e.g. "address,undefined"): every object of the
# tree is instrumented, and every executable carries the runtime's default
# options and the suppressions of scripts/sanitize/, so a program started by
# a test reports the same way as the test itself.
# GCC's address instrumentation makes it warn of uninitialised values in
# std::function and Boost headers that are initialised; the plain build keeps
# that warning.
if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=${OSTREL_SANITIZE} -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=${OSTREL_SANITIZE})
endif()

# Linking: mold, else lld, when installed (scripts/install-deps.sh installs
# mold); both link the test executables many times faster than the default
# linker. OSTREL_LINKER names one (mold, lld, gold, bfd) or "default".
set(OSTREL_LINKER "" CACHE STRING "The linker to use: mold, lld, gold, bfd or default (empty: the fastest installed)")
include(CheckLinkerFlag)
set(ostrel_linkers ${OSTREL_LINKER})
if(NOT ostrel_linkers)
  set(ostrel_linkers mold lld)
endif()
foreach(linker ${ostrel_linkers})
  if(linker STREQUAL "default")
    break()
  endif()
  string(MAKE_C_IDENTIFIER "OSTREL_HAS_LD_${linker}" flag_var)
  check_linker_flag(CXX -fuse-ld=${linker} ${flag_var})
  if(${flag_var})
    add_link_options(-fuse-ld=${linker})
    message(STATUS "Linking with ${linker}")
    break()
  endif()
endforeach()

# Precompiled headers. Nearly every source parses the same standard headers
# and nlohmann's JSON, which take most of a compile; every target of the tree
# instead loads one precompiled image of them, built once for the libraries
# and programs and once more, with GoogleTest and GoogleMock, for the tests.
# Only headers from outside the tree go in here: a source still includes what
# it uses, so it builds the same without them (-DOSTREL_PCH=OFF).
option(OSTREL_PCH "Compile against precompiled standard, JSON and GoogleTest headers" ON)
set(OSTREL_PCH_HEADERS
  <algorithm> <any> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint>
  <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex>
  <optional> <set> <span> <sstream> <string> <string_view> <thread> <unordered_map>
  <utility> <variant> <vector> <nlohmann/json.hpp>)
if(OSTREL_PCH)
  # The donors: tiny libraries whose only job is to build the two images
  # with the same flags as the targets that reuse them. Their source is
  # written only when its text changes (as are the other sources made here):
  # one written at every configure is newer than its objects, and the
  # configure step of ./run.sh and ./test.sh would compile them again.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/empty.cpp CONTENT "// holds the precompiled headers\n" @ONLY)
  add_library(ostrel_pch STATIC ${CMAKE_BINARY_DIR}/pch/empty.cpp)
  target_compile_options(ostrel_pch PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(ostrel_pch PUBLIC Threads::Threads nlohmann_json::nlohmann_json)
  target_precompile_headers(ostrel_pch PRIVATE ${OSTREL_PCH_HEADERS})
  add_library(ostrel_test_pch STATIC ${CMAKE_BINARY_DIR}/pch/empty.cpp)
  target_compile_options(ostrel_test_pch PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(ostrel_test_pch PUBLIC Threads::Threads nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
  target_precompile_headers(ostrel_test_pch PRIVATE ${OSTREL_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
endif()

# Unity builds: a target's sources are compiled in batches, each batch one
# translation unit, so the templates they share (JSON, functions, containers)
# are instantiated and optimised once a batch instead of once a file. Names
# local to a source file must therefore differ between the files of a folder:
# a second definition stops the build, and a call could quietly pick another
# file's overload. -DOSTREL_UNITY_BATCH=0 puts each folder in one batch, the
# strictest check. A source that cannot share its unit (it defines a
# library's implementation macros, say) sets SKIP_UNITY_BUILD_INCLUSION.
option(OSTREL_UNITY "Compile each target's sources in batches (unity build)" ON)
set(OSTREL_UNITY_BATCH 8 CACHE STRING "Sources in one unity batch")

# Compiles a target of the tree against the shared precompiled headers
# (DONOR: ostrel_pch or ostrel_test_pch), in unity batches.
function(ostrel_fast_compile name donor)
  if(OSTREL_PCH)
    target_precompile_headers(${name} REUSE_FROM ${donor})
  endif()
  if(OSTREL_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OSTREL_UNITY_BATCH})
    # In a batch each source is an included file, so GCC takes a class there
    # with a member of a file-local type for one that a header would share.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Adds the sanitizer runtime's default options to an executable of a
# sanitizer build; nothing otherwise.
function(ostrel_sanitizer_defaults name)
  if(NOT OSTREL_SANITIZE)
    return()
  endif()
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
  target_compile_definitions(${name} PRIVATE OSTREL_SANITIZER_DIR="${CMAKE_SOURCE_DIR}/scripts/sanitize")
endfunction()

# ostrel_library(NAME DIR [DEPS ...])
# One static library from every .cpp in DIR (not in sub-folders that have a
# library of their own). The tree's root is the include root, so headers are
# included as "engine/base/Url.h".
function(ostrel_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(NOT sources)
    # A folder that has no code yet still gives a (empty) library, so the
    # targets that will use it can name it already.
    set(sources ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "// ${dir} has no sources yet\n" @ONLY)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  ostrel_fast_compile(${name} ostrel_pch)
endfunction()

# ostrel_library_of_folders(NAME DIRS dir... [DEPS ...])
# One static library from every .cpp in several folders whose code calls each
# other, so that no folder needs a library (and a link order) of its own.
function(ostrel_library_of_folders name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "// ${name} has no sources yet\n" @ONLY)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  ostrel_fast_compile(${name} ostrel_pch)
endfunction()

# ostrel_tests(DIR [DEPS ...])
# The tests of a source folder live in tests/DIR and build into one executable
# named test_<dir with _>; every test case is registered with CTest, so ctest -j
# runs them in parallel.
# With RECURSE, the sub-folders of tests/DIR join the same executable, and
# the helpers in tests/DIR are found from them by their bare names.
function(ostrel_tests dir)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  if(ARG_RECURSE)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/${dir})
  endif()
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} PkgConfig::HTTPLIB GTest::gtest GTest::gmock GTest::gtest_main)
  ostrel_fast_compile(${name} ostrel_test_pch)
  target_compile_definitions(${name} PRIVATE
    OSTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    OSTREL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/${dir}/data")
  ostrel_sanitizer_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null")
endfunction()

# Benchmarks: every bench/*.cpp is one Google Benchmark program, built with the
# tree but never run by the tests.
function(ostrel_benchmarks)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(bench_${stem} ${src})
    target_compile_options(bench_${stem} PRIVATE ${OSTREL_WARNINGS})
    target_link_libraries(bench_${stem} PRIVATE engine_player benchmark::benchmark benchmark::benchmark_main)
    ostrel_fast_compile(bench_${stem} ostrel_pch)
    # A benchmark may serve its pages from a loopback server and run the
    # built player on them.
    target_link_libraries(bench_${stem} PRIVATE PkgConfig::HTTPLIB)
    if(TARGET ostrel-player)
      add_dependencies(bench_${stem} ostrel-player)
      target_compile_definitions(bench_${stem} PRIVATE OSTREL_PLAYER_PROGRAM="$<TARGET_FILE:ostrel-player>")
    endif()
    # Benchmarks that run pages read them from bench/pages in the tree.
    target_compile_definitions(bench_${stem} PRIVATE OSTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    ostrel_sanitizer_defaults(bench_${stem})
  endforeach()
endfunction()

# ostrel_program(NAME DIR [DEPS ...])
# A program from every .cpp in DIR, written to build/bin/NAME.
function(ostrel_program name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  ostrel_fast_compile(${name} ostrel_pch)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  ostrel_sanitizer_defaults(${name})
endfunction()
