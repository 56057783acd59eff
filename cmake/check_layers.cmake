# Checks every #include of the source tree against the layer table (cmake/layers.txt).
#
#   cmake -DSOURCE_DIR=<tree> -DLAYERS=<table> -P cmake/check_layers.cmake
#
# Scans the top folders the table names (platform/, analysis/, automation/ ...) of SOURCE_DIR.
# Fails, listing each offence, when a file lies in no listed folder, includes a header of no
# listed folder or of a higher level, or uses Qt (a Qt header or a folder marked qt) outside the
# folders marked qt. Includes of other libraries (<vector>, "sqlite3.h") are not judged.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -DLAYERS=<table> -P check_layers.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/OrvaneLayers.cmake)
orvane_read_layers(${LAYERS})

set(roots "")
foreach(folder IN LISTS ORVANE_LAYER_FOLDERS)
  string(REGEX REPLACE "/.*" "" root "${folder}")
  list(APPEND roots ${root})
endforeach()
list(REMOVE_DUPLICATES roots)

# The table folder of a repository folder, remembered per folder (a tree has a few dozen).
macro(layer_of_folder dir out)
  if(NOT DEFINED layer_cache_${dir})
    orvane_layer_of("${dir}" layer_cache_${dir})
  endif()
  set(${out} "${layer_cache_${dir}}")
endmacro()

set(offences "")
set(file_count 0)
foreach(root IN LISTS roots)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.hpp ${SOURCE_DIR}/${root}/*.cpp
    ${SOURCE_DIR}/${root}/*.cc ${SOURCE_DIR}/${root}/*.inl)
  foreach(file IN LISTS files)
    math(EXPR file_count "${file_count} + 1")
    get_filename_component(dir ${file} DIRECTORY)
    layer_of_folder("${dir}" user)
    if(user STREQUAL "")
      list(APPEND offences "${file}: its folder is in no layer (add a row to ${LAYERS})")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quoted ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      if(header MATCHES "^Qt[A-Za-z]*/" OR header MATCHES "^Q[A-Za-z0-9_]+$")
        if(NOT ORVANE_LAYER_QT_${user})
          list(APPEND offences "${file}: includes ${header}: Qt is not used in ${user}")
        endif()
        continue()
      endif()
      # A quoted name is looked for beside the including file first, as the compiler does;
      # otherwise it names a header of this tree only when it starts with one of its top folders.
      set(target "")
      if(quoted STREQUAL "\"" AND EXISTS ${SOURCE_DIR}/${dir}/${header})
        get_filename_component(absolute ${SOURCE_DIR}/${dir}/${header} ABSOLUTE)
        file(RELATIVE_PATH target ${SOURCE_DIR} ${absolute})
      else()
        string(REGEX REPLACE "/.*" "" first "${header}")
        if(first IN_LIST roots AND header MATCHES "/")
          # "analysis/engine/../store/x.h" is a header of analysis/store, whatever it starts with.
          cmake_path(NORMAL_PATH header OUTPUT_VARIABLE target)
        endif()
      endif()
      if(target STREQUAL "" OR target MATCHES "^\\.\\./")
        continue()
      endif()
      get_filename_component(target_dir ${target} DIRECTORY)
      layer_of_folder("${target_dir}" used)
      if(used STREQUAL "")
        list(APPEND offences "${file}: includes ${header}, whose folder is in no layer of ${LAYERS}")
        continue()
      endif()
      orvane_layer_violation(${user} ${used} reason)
      if(reason)
        list(APPEND offences "${file}: includes ${header}: ${reason}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH offences offence_count)
if(offence_count GREATER 0)
  string(JOIN "\n  " text ${offences})
  message(FATAL_ERROR "${offence_count} offence(s) against the layer table:\n  ${text}")
endif()
message(STATUS "layering: ${file_count} files include only their own or lower layers")
