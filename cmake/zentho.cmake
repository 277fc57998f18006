# Shared build helpers.

# Large oracle fixtures are committed compressed (tools/oracle/**/*.tar.xz);
# they are unpacked once into the build tree at configure time.
function(zentho_unpack_fixtures)
  set(dest ${CMAKE_BINARY_DIR}/fixtures)
  file(GLOB_RECURSE archives CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/oracle/*.tar.xz)
  foreach(archive IN LISTS archives)
    get_filename_component(name ${archive} NAME)
    set(stamp ${dest}/.${name}.stamp)
    if(NOT EXISTS ${stamp} OR ${archive} IS_NEWER_THAN ${stamp})
      file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${dest})
      file(TOUCH ${stamp})
    endif()
  endforeach()
endfunction()

# Sources of a library: every .cpp below src/ (one file per concept).
function(zentho_library target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.S)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${dir}/include PRIVATE ${dir}/src)
endfunction()

# Tests: each folder tests/<area>/ becomes one GoogleTest executable whose
# tests carry the CTest label <area> (ctest -L <area> runs an area alone).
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
    gtest_discover_tests(${exe} PROPERTIES LABELS ${area} DISCOVERY_TIMEOUT 120)
  endforeach()
endfunction()
