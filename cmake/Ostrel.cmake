# Build helpers shared by every folder of the tree.

set(OSTREL_WARNINGS -Wall -Wextra)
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
    file(WRITE ${sources} "// ${dir} has no sources yet\n")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
    file(WRITE ${sources} "// ${name} has no sources yet\n")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# ostrel_tests(DIR [DEPS ...])
# The tests of a source folder live in tests/DIR and build into one executable
# named test_<dir with _>; every test case is registered with CTest, so ctest -j
# runs them in parallel.
function(ostrel_tests dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} PkgConfig::HTTPLIB GTest::gtest GTest::gmock GTest::gtest_main)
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
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  ostrel_sanitizer_defaults(${name})
endfunction()
