# Options every project target compiles with: CP932 narrow literals and warnings on.
function(zorvek_target_options target)
  target_compile_options(${target} PRIVATE -fexec-charset=CP932 -Wall -Wextra)
  if(ZORVEK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library from every .cpp of the calling folder (not its subfolders).
# Returns quietly without a target while the folder has no sources yet.
function(zorvek_static_library target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  zorvek_target_options(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# One test program per tests/<layer>/*_test.cpp, each linked with the given libraries.
# With QT_MAIN, tests/support/qt_test_main.cpp replaces gtest_main: the Qt tests
# need an application object, e.g. zorvek_test_folder(QT_MAIN zorvek_ui Qt6::Test).
function(zorvek_test_folder)
  cmake_parse_arguments(PARSE_ARGV 0 arg "QT_MAIN" "" "")
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(arg_QT_MAIN)
    set(main_source ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    set(gtest_library GTest::gtest)
  else()
    set(main_source "")
    set(gtest_library GTest::gtest_main)
  endif()
  foreach(source ${test_sources})
    get_filename_component(name ${source} NAME_WE)
    set(target ${layer}_${name})
    add_executable(${target} ${source} ${main_source})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    zorvek_target_options(${target})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${gtest_library} GTest::gmock
                                            ${arg_UNPARSED_ARGUMENTS})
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
# Extra sources (shared with the other conversion library) come as arguments.
function(zorvek_conversion_library target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${target}_objects OBJECT ${sources} ${ARGN})
  zorvek_target_options(${target}_objects)
  set_target_properties(${target}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                     VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target}_objects PUBLIC ${CMAKE_SOURCE_DIR}/src)
  add_library(${target} SHARED $<TARGET_OBJECTS:${target}_objects>)
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()
