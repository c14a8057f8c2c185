# qx_add_gtest(name SOURCES ... LIBS ...): one GoogleTest executable, its tests discovered by CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

function(qx_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qx_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QX_FIXTURES_DIR="${QX_FIXTURES_DIR}"
    QX_CORPUS_DIR="${QX_CORPUS_DIR}")
  qx_set_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
