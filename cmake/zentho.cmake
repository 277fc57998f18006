# Shared build helpers.

# Large oracle fixtures are committed compressed (tools/oracle/**/*.tar.xz)
# and unpacked into the build tree at configure time. Each archive is a
# configure dependency, so a changed archive re-runs the configuration, and
# its stamp holds the archive's hash, so that exactly a changed archive is
# unpacked again.
function(zentho_unpack_fixtures)
  set(dest ${CMAKE_BINARY_DIR}/fixtures)
  file(GLOB_RECURSE archives CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/oracle/*.tar.xz)
  foreach(archive IN LISTS archives)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${archive})
    get_filename_component(name ${archive} NAME)
    set(stamp ${dest}/.${name}.stamp)
    file(SHA256 ${archive} hash)
    set(unpacked "")
    if(EXISTS ${stamp})
      file(READ ${stamp} unpacked)
    endif()
    if(NOT unpacked STREQUAL hash)
      file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${dest})
      file(WRITE ${stamp} ${hash})
    endif()
  endforeach()
endfunction()

# What every test program's precompiled header holds: GoogleTest, the
# standard headers most tests use and the engine's value, JSON and model
# headers.
set(ZENTHO_TEST_PCH
  <gtest/gtest.h> <algorithm> <cmath> <cstdint> <functional> <limits> <map> <optional>
  <sstream> <string> <string_view> <vector>
  [["qv_engine/runtime/value.h"]] [["qv_engine/json/json.h"]] [["qv_engine/engine/model/model.h"]])

option(ZENTHO_LIBRARY_UNITY_BUILD "Build the libraries as unity builds" ON)
set(ZENTHO_LIBRARY_UNITY_BATCH_SIZE 8 CACHE STRING "Library source files per unity batch (0: all in one)")

# A library compiles as batches of a few source files each (a unity build):
# parsing the headers was most of each file's compile. File-local helpers
# therefore carry names unique within their library (tools/unity/check_unity.py
# compares what every function refers to with and without batches), and a
# source file that is #included into a batch is no header, whatever GCC's
# linkage warning about types of the unnamed namespace assumes.
function(zentho_library_unity target)
  if(ZENTHO_LIBRARY_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZENTHO_LIBRARY_UNITY_BATCH_SIZE})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Sources of a library: every .cpp below src/ (one file per concept).
function(zentho_library target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.S)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${dir}/include PRIVATE ${dir}/src)
  zentho_library_unity(${target})
endfunction()

option(ZENTHO_TEST_UNITY_BUILD "Build the test programs as unity builds" ON)
set(ZENTHO_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Test source files per unity batch (0: all in one)")

# Tests: each folder tests/<area>/ becomes one GoogleTest executable whose
# tests carry the CTest label <area> (ctest -L <area> runs an area alone).
# Where ZENTHO_<AREA>_TEST_TIMEOUT is set (seconds), each test of the area
# is stopped after that long.
function(zentho_tests target dir)
  if(ZENTHO_FUZZ)
    return()
  endif()
  file(GLOB areas LIST_DIRECTORIES true ${dir}/tests/*)
  foreach(area_dir IN LISTS areas)
    if(NOT IS_DIRECTORY ${area_dir})
      continue()
    endif()
    get_filename_component(area ${area_dir} NAME)
    if(area STREQUAL "support")
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${area_dir}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    set(exe ${target}_${area}_tests)
    add_executable(${exe} ${sources})
    target_link_libraries(${exe} PRIVATE ${target} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${exe} PRIVATE ${dir}/tests ${dir}/src)
    target_compile_definitions(${exe} PRIVATE
      QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      QV_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fixtures")
    # Test code builds quickly (-Og, line tables only) outside Debug builds;
    # the libraries under test keep their own flags.
    target_compile_options(${exe} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-Og;-g1>")
    # One precompiled header per library's test programs: the first program
    # builds it, the others reuse it (their flags are the same).
    if(NOT DEFINED pch_owner)
      set(pch_owner ${exe})
      target_precompile_headers(${exe} PRIVATE ${ZENTHO_TEST_PCH})
    else()
      target_precompile_headers(${exe} REUSE_FROM ${pch_owner})
    endif()
    # Each test program compiles as a few large translation units (a unity
    # build): most of a test file's compile is the fixed cost of loading the
    # precompiled header and starting the compiler, paid once per batch.
    # File-local helpers therefore carry names unique within their program.
    set_target_properties(${exe} PROPERTIES
      UNITY_BUILD ${ZENTHO_TEST_UNITY_BUILD}
      UNITY_BUILD_BATCH_SIZE ${ZENTHO_TEST_UNITY_BATCH_SIZE})
    string(TOUPPER ${area} area_upper)
    set(timeout "")
    if(DEFINED ZENTHO_${area_upper}_TEST_TIMEOUT)
      set(timeout TIMEOUT ${ZENTHO_${area_upper}_TEST_TIMEOUT})
    endif()
    gtest_discover_tests(${exe} PROPERTIES LABELS ${area} ${timeout} DISCOVERY_TIMEOUT 120)
  endforeach()
endfunction()
