# Helpers that turn the source tree into targets without a list of files to keep up to date:
# a folder's *.cpp files make its library, a tests/ folder's *_test.cpp files make its test
# binary, and each bench/*.cpp file makes one benchmark program.

include(${CMAKE_CURRENT_LIST_DIR}/OrvaneLayers.cmake)
orvane_read_layers(${CMAKE_SOURCE_DIR}/cmake/layers.txt)
set(ORVANE_CORE_LIBRARIES "")

# orvane_folder_library(<folder> [DEPENDS <folder>...])
#
# The folder's *.cpp files make the object library orvane_<folder with underscores>, which
# stands on the folder libraries it DEPENDS on (each must be of the same or a lower level in
# cmake/layers.txt) and on the external libraries in ORVANE_DEPS_<folder> (see
# OrvaneDependencies.cmake). A folder without code yet, or a dependency on one, is skipped.
# orvane_core_library() then makes liborvane_core.so of every folder library declared before it.
function(orvane_folder_library folder)
  cmake_parse_arguments(F "" "" "DEPENDS" ${ARGN})
  if(NOT DEFINED ORVANE_LAYER_LEVEL_${folder})
    message(FATAL_ERROR "${folder} has no row in cmake/layers.txt")
  endif()
  set(folder_deps "")
  foreach(dep IN LISTS F_DEPENDS)
    if(NOT DEFINED ORVANE_LAYER_LEVEL_${dep})
      message(FATAL_ERROR "${folder} depends on ${dep}, which has no row in cmake/layers.txt")
    endif()
    orvane_layer_violation(${folder} ${dep} reason)
    if(reason)
      message(FATAL_ERROR "${folder} may not depend on ${dep}: ${reason} (cmake/layers.txt)")
    endif()
    file(GLOB dep_sources ${CMAKE_SOURCE_DIR}/${dep}/*.cpp)
    if(dep_sources)
      string(REPLACE "/" "_" dep_name "orvane_${dep}")
      list(APPEND folder_deps ${dep_name})
    endif()
  endforeach()
  # The folders this one stands on, directly or through others: what the link check
  # (check_links.cmake) lets its objects use.
  set(stands_on ${folder})
  foreach(dep IN LISTS F_DEPENDS)
    get_property(dep_stands_on GLOBAL PROPERTY ORVANE_FOLDER_STANDS_ON_${dep})
    list(APPEND stands_on ${dep} ${dep_stands_on})
  endforeach()
  list(REMOVE_DUPLICATES stands_on)
  set_property(GLOBAL PROPERTY ORVANE_FOLDER_STANDS_ON_${folder} ${stands_on})
  string(REPLACE "/" "_" name "orvane_${folder}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${folder_deps} ${ORVANE_DEPS_${folder}})
  set(ORVANE_CORE_LIBRARIES ${ORVANE_CORE_LIBRARIES} ${name} PARENT_SCOPE)
  set(ORVANE_CORE_FOLDERS ${ORVANE_CORE_FOLDERS} ${folder} PARENT_SCOPE)
  set(ORVANE_CORE_EXTERNALS ${ORVANE_CORE_EXTERNALS} ${ORVANE_DEPS_${folder}} PARENT_SCOPE)
endfunction()

# liborvane_core.so (target orvane_core): the folder libraries' objects in one shared library,
# so that the process-wide state of the core exists once however many modules load it. Tests,
# benchmarks, modules and programs link it. No symbol may stay undefined: a folder that uses
# an external library without declaring it fails here rather than at a user's load time.
# One library hides which folder calls which, so the folders' objects and what each stands on
# go to layering/folder_links.cmake in the build folder for the link check (check_links.cmake).
function(orvane_core_library)
  add_library(orvane_core SHARED)
  set_target_properties(orvane_core PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(orvane_core PUBLIC ${CMAKE_SOURCE_DIR})
  set(manifest "set(ORVANE_LINK_FOLDERS \"${ORVANE_CORE_FOLDERS}\")\n")
  foreach(library folder IN ZIP_LISTS ORVANE_CORE_LIBRARIES ORVANE_CORE_FOLDERS)
    target_sources(orvane_core PRIVATE $<TARGET_OBJECTS:${library}>)
    get_property(stands_on GLOBAL PROPERTY ORVANE_FOLDER_STANDS_ON_${folder})
    string(APPEND manifest "set(\"ORVANE_LINK_OBJECTS_${folder}\" \"$<TARGET_OBJECTS:${library}>\")\n"
      "set(\"ORVANE_LINK_ALLOWED_${folder}\" \"${stands_on}\")\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layering/folder_links.cmake CONTENT "${manifest}")
  set(externals ${ORVANE_CORE_EXTERNALS})
  if(externals)
    list(REMOVE_DUPLICATES externals)
  endif()
  target_link_libraries(orvane_core PUBLIC ${externals})
  if(NOT ORVANE_SANITIZE)
    target_link_options(orvane_core PRIVATE -Wl,--no-undefined)
  endif()
  # Calls inside the core bind to the core's own functions at link time, as they did when the
  # core was linked statically: nothing interposes them, and the hot paths keep direct calls.
  target_link_options(orvane_core PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

# Label of a tests/ folder: the last folder of analysis/, console/ and controls/ paths is the
# subsystem; tests/platform/* are "platform"; tests/e2e is "e2e".
function(orvane_test_label rel out)
  if(rel MATCHES "^platform")
    set(label platform)
  elseif(rel MATCHES "^analysis/([a-z]+)")
    set(label ${CMAKE_MATCH_1})
  elseif(rel MATCHES "^host")
    set(label console)
  elseif(rel MATCHES "^(console|controls)")
    set(label ${CMAKE_MATCH_1})
    if(label STREQUAL "controls")
      set(label controls)
    endif()
  else()
    string(REGEX REPLACE "/.*" "" label "${rel}")
  endif()
  set(${out} ${label} PARENT_SCOPE)
endfunction()

# The test folders whose subfolders mirror a source folder grouped in subfolders: each makes one
# binary with the tests of its subfolders.
set(ORVANE_GROUPED_TEST_FOLDERS console/pages)

function(orvane_discover_tests root)
  find_package(GTest REQUIRED)
  # One main for every test program: it sets the locale from the environment first (see there).
  add_library(orvane_test_main STATIC ${root}/support/test_main.cpp)
  target_link_libraries(orvane_test_main PUBLIC GTest::gtest)
  file(GLOB_RECURSE all_tests CONFIGURE_DEPENDS ${root}/*_test.cpp)
  set(folders "")
  foreach(t IN LISTS all_tests)
    get_filename_component(dir ${t} DIRECTORY)
    file(RELATIVE_PATH rel ${root} ${dir})
    foreach(grouped IN LISTS ORVANE_GROUPED_TEST_FOLDERS)
      if(rel MATCHES "^${grouped}/")
        set(dir ${root}/${grouped})
      endif()
    endforeach()
    list(APPEND folders ${dir})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(dir IN LISTS folders)
    file(RELATIVE_PATH rel ${root} ${dir})
    string(REPLACE "/" "_" name "test_${rel}")
    if(rel IN_LIST ORVANE_GROUPED_TEST_FOLDERS)
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    else()
      file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    endif()
    add_executable(${name} ${sources})
    # Most of a test file's compile time goes to the same GoogleTest, Qt and library headers;
    # compiled a batch at a time they are read once per batch. docs/building-and-testing.md says
    # what the files of a batch, which share one translation unit, must not share.
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ${ORVANE_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE ${ORVANE_UNITY_TEST_BATCH})
    # Line tables are what a failing test's backtrace needs; full debug information of the test
    # code costs a quarter of its compile time and most of its link time.
    if(NOT ORVANE_TESTS_FULL_DEBUG_INFO AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${name} PRIVATE -g1)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE orvane_core GTest::gtest GTest::gmock orvane_test_main)
    # Tests of a module's folder link that module's code library (see OrvaneModules.cmake).
    get_property(module_code GLOBAL PROPERTY ORVANE_TEST_LINK_${rel})
    if(module_code)
      target_link_libraries(${name} PRIVATE ${module_code})
    endif()
    target_compile_definitions(${name} PRIVATE
      ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORVANE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
    orvane_test_label(${rel} label)
    set(properties LABELS ${label})
    if(ORVANE_TEST_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${ORVANE_TEST_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

function(orvane_benchmarks root)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: benchmarks are not built")
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${root}/*.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(bench_${stem} ${src})
    target_link_libraries(bench_${stem} PRIVATE orvane_core benchmark::benchmark)
  endforeach()
endfunction()
