# One folder is one module: every .cpp in it forms one static library, named after the
# folder (engine/scene -> engine_scene, alias engine::scene). Headers are included from
# the repository root ("engine/scene/object.h").

# g++ 12's -Wrestrict misfires on std::string concatenation at -O2 and above (GCC bug
# 105329), so the optimised builds would fail on correct code. clang builds only the content
# fuzzer; g++ stays the gate for warnings, and clang's own (struct/class tags that differ
# between declarations, private fields kept for the authored layout) are not errors there.
function(kh_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
    $<$<CXX_COMPILER_ID:Clang>:-Wno-mismatched-tags -Wno-unused-private-field -Wno-unused-const-variable>)
endfunction()

# kh_module(<target> [DEPS <targets>...])
function(kh_module target)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  string(REPLACE "_" "::" alias ${target})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
    kh_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  add_library(${alias} ALIAS ${target})
endfunction()

# kh_test(<name> DEPS <targets>...): every .cpp of the current folder is one test
# executable, test_<name>, whose cases ctest discovers one by one.
function(kh_test name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest_main GTest::gmock)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  kh_warnings(test_${name})
  # Where the shipped content is, for tests that load it from any build folder. A second
  # variable in ENVIRONMENT would be lost (gtest_discover_tests splits the list), so the
  # path is compiled in and set at start-up unless the environment already names one.
  target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
  target_compile_definitions(test_${name} PRIVATE KNOCKHAUL_TEST_ASSETS="${PROJECT_SOURCE_DIR}/assets")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KNOCKHAUL_DATA_DIR=${CMAKE_BINARY_DIR}/test-data/${name}")
endfunction()
