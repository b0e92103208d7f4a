# Warnings of a careful C++/Qt project. -Werror comes with ZORVEK_WERROR (on in scripts/test).
set(ZORVEK_WARNINGS
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2
    -Wcast-align -Wundef -Wpointer-arith -Wmissing-declarations -Wduplicated-cond
    -Wlogical-op)

option(ZORVEK_UTF8_LITERALS "Keep narrow literals UTF-8 (clang, which knows no other charset)" OFF)

# Options every project target compiles with: CP932 narrow literals and warnings on.
function(zorvek_target_options target)
  target_compile_options(${target} PRIVATE ${ZORVEK_WARNINGS})
  if(NOT ZORVEK_UTF8_LITERALS)
    target_compile_options(${target} PRIVATE -fexec-charset=CP932)
  endif()
  if(ZORVEK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library from the sources named, e.g.
#   zorvek_static_library(zorvek_service SOURCES a.cpp b.cpp LIBRARIES zorvek_platform)
# Sources of subfolders join through target_sources in the subfolder's own CMakeLists.
function(zorvek_static_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_library(${target} STATIC ${arg_SOURCES})
  zorvek_target_options(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${arg_LIBRARIES})
endfunction()

# One test program per test source named, each linked with the given libraries:
#   zorvek_tests(PREFIX service TESTS a_test.cpp b_test.cpp LIBRARIES zorvek_service)
# The program of tests/x/a_test.cpp is <PREFIX>_a_test. With QT_MAIN,
# tests/support/qt_test_main.cpp replaces gtest_main (Qt tests need an application object).
function(zorvek_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "QT_MAIN" "PREFIX" "TESTS;LIBRARIES")
  if(arg_QT_MAIN)
    set(main_source ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    set(gtest_library GTest::gtest)
  else()
    set(main_source "")
    set(gtest_library GTest::gtest_main)
  endif()
  foreach(source ${arg_TESTS})
    get_filename_component(name ${source} NAME_WE)
    set(target ${arg_PREFIX}_${name})
    add_executable(${target} ${source} ${main_source})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    zorvek_target_options(${target})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests
                                                 ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${gtest_library} GTest::gmock ${arg_LIBRARIES})
    target_compile_definitions(${target} PRIVATE
      ZORVEK_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
      ZORVEK_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests"
      ZORVEK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${target}."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo")
  endforeach()
endfunction()

# A conversion library: a plain C-ABI shared object named <target>.so that
# exports only what its sources mark with default visibility. Its objects are
# also a library <target>_objects, so that tests call the internal routines.
function(zorvek_conversion_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  add_library(${target}_objects OBJECT ${arg_SOURCES})
  zorvek_target_options(${target}_objects)
  set_target_properties(${target}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                     VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target}_objects PUBLIC ${CMAKE_SOURCE_DIR}/src)
  add_library(${target} SHARED $<TARGET_OBJECTS:${target}_objects>)
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()
