# The deliverables are shared modules loaded at run time (liborvane_automation.so,
# liborvane_gui.so, liborvane_dotfield.so, liborvane_management.so). Each module's folders make
# one static library that its tests link directly, and the module itself is that library linked
# whole into a shared object with hidden symbols: only what the code marks ORVANE_EXPORT (the
# module entry points) is visible to the loader.
#
#   orvane_module(<name> FOLDERS <folder>... [QT] [LINK <target>...])
#
# takes the sources of each folder and of its subfolders (console/pages groups its files by
# page), makes the static library orvane_<name>_code and the shared module liborvane_<name>.so, and
# records the code library for test folders under tests/<folder> (see orvane_discover_tests).
# The folders of a module of several (the console's) go to the link check as the core's do.

find_package(Qt6 QUIET COMPONENTS Core Gui Widgets Test Svg)

function(orvane_module name)
  cmake_parse_arguments(M "QT" "" "FOLDERS;LINK" ${ARGN})
  set(sources "")
  foreach(folder IN LISTS M_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
      ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()  # the module's folders hold no code yet
  endif()
  set(code orvane_${name}_code)
  add_library(${code} STATIC ${sources})
  set_target_properties(${code} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${code} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${code} PUBLIC ORVANE_EXPORT=__attribute__\(\(visibility\(\"default\"\)\)\))
  target_link_libraries(${code} PUBLIC orvane_core ${M_LINK})
  # One static library hides which of its folders calls which: each folder's objects (those of its
  # subfolders with them) and the folders of the module it may use go to
  # layering/<name>_links.cmake for the link check (check_links.cmake). An object's path is the
  # library's folder, <code>.dir, then "./" and the path of its source.
  list(LENGTH M_FOLDERS folder_count)
  if(folder_count GREATER 1)
    set(manifest "set(ORVANE_LINK_FOLDERS \"${M_FOLDERS}\")\n")
    foreach(folder IN LISTS M_FOLDERS)
      orvane_usable_folders(${folder} "${M_FOLDERS}" usable)
      string(APPEND manifest
        "set(\"ORVANE_LINK_OBJECTS_${folder}\" \"$<FILTER:$<TARGET_OBJECTS:${code}>,INCLUDE,[.]dir/([.]/)?${folder}/>\")\n"
        "set(\"ORVANE_LINK_ALLOWED_${folder}\" \"${usable}\")\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layering/${name}_links.cmake CONTENT "${manifest}")
    set_property(GLOBAL APPEND PROPERTY ORVANE_MODULE_LINK_MANIFESTS ${CMAKE_BINARY_DIR}/layering/${name}_links.cmake)
  endif()
  if(M_QT)
    if(NOT Qt6_FOUND)
      message(FATAL_ERROR "Qt 6 (qt6-base-dev) is required for module ${name}: run scripts/install-deps")
    endif()
    set_target_properties(${code} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_link_libraries(${code} PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core)
  endif()

  # A shared library needs a source of its own; the code comes whole from the static library.
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/orvane_${name}_module.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// The module's code is linked whole from its static library.\n")
  endif()
  add_library(orvane_${name} SHARED ${stub})
  set_target_properties(orvane_${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINKER_LANGUAGE CXX)
  target_link_libraries(orvane_${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${code}>")

  foreach(folder IN LISTS M_FOLDERS)
    set_property(GLOBAL APPEND PROPERTY ORVANE_TEST_LINK_${folder} ${code})
  endforeach()
  if(M_QT)
    foreach(folder IN LISTS M_FOLDERS)
      set_property(GLOBAL APPEND PROPERTY ORVANE_TEST_LINK_${folder} Qt6::Test)
    endforeach()
  endif()
endfunction()

# A program of the system (host/orvane-console, host/orvane-regsvr ...): one source folder per
# program is not required; list the sources.
function(orvane_program name)
  cmake_parse_arguments(P "QT" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE orvane_core ${P_LINK})
  if(P_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core)
  endif()
endfunction()
