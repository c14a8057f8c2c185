# qx_add_gtest(name SOURCES ... LIBS ... [OWN_MAIN]): one GoogleTest executable, its tests
# discovered by CTest. OWN_MAIN: the sources bring main() (e.g. to own a QApplication).
find_package(GTest REQUIRED)
include(GoogleTest)

function(qx_add_gtest name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qx_test_support GTest::gtest)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    QX_FIXTURES_DIR="${QX_FIXTURES_DIR}"
    QX_CORPUS_DIR="${QX_CORPUS_DIR}")
  qx_set_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# qx_add_fuzz(name SOURCES ... LIBS ... INPUTS dir...): a fuzz target (LLVMFuzzerTestOneInput).
# Normally it is linked with a replay main and CTest replays every file under the INPUTS folders
# through it, so each target is built and run in the normal build. With QX_FUZZ_ENGINE (clang,
# see scripts/fuzz-smoke.sh) it is linked with libFuzzer instead, and its seed folders are listed
# in <name>.seeds beside it.
option(QX_FUZZ_ENGINE "Link fuzz targets with libFuzzer (clang) instead of the replay main" OFF)
function(qx_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INPUTS" ${ARGN})
  if(QX_FUZZ_ENGINE)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    string(REPLACE ";" "\n" seeds "${ARG_INPUTS}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.seeds "${seeds}\n")
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME fuzz.${name} COMMAND ${name} ${ARG_INPUTS})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  qx_set_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY QX_FUZZ_TARGETS ${name})
endfunction()

# qx_add_bench(name SOURCES ... LIBS ...): a Google Benchmark program (built, not run by CTest).
find_package(benchmark REQUIRED)
function(qx_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  qx_set_warnings(${name})
endfunction()
