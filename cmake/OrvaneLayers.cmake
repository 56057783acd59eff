# Reading the layer table (cmake/layers.txt) and judging one dependency against it. Used at
# configure time for the folder libraries' declared dependencies and by check_layers.cmake for
# every #include of the source tree.

# Reads the table into ORVANE_LAYER_FOLDERS (the folders, in table order) and, per folder,
# ORVANE_LAYER_LEVEL_<folder> and ORVANE_LAYER_QT_<folder> (TRUE or FALSE), in the caller's
# scope. A malformed row or a folder listed twice is a fatal error naming the row.
function(orvane_read_layers table)
  file(STRINGS ${table} rows)
  set(folders "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(STRIP "${row}" row)
    if(row STREQUAL "")
      continue()
    endif()
    if(NOT row MATCHES "^([0-9]+)[ \t]+([A-Za-z0-9_/.-]+)([ \t]+qt)?$")
      message(FATAL_ERROR "${table}: a row is <level> <folder> [qt], not \"${row}\"")
    endif()
    set(level ${CMAKE_MATCH_1})
    set(qt "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "/+$" "" folder "${CMAKE_MATCH_2}")
    if(folder IN_LIST folders)
      message(FATAL_ERROR "${table}: ${folder} has two rows")
    endif()
    list(APPEND folders ${folder})
    set(ORVANE_LAYER_LEVEL_${folder} ${level} PARENT_SCOPE)
    if(NOT qt STREQUAL "")
      set(ORVANE_LAYER_QT_${folder} TRUE PARENT_SCOPE)
    else()
      set(ORVANE_LAYER_QT_${folder} FALSE PARENT_SCOPE)
    endif()
  endforeach()
  set(ORVANE_LAYER_FOLDERS ${folders} PARENT_SCOPE)
endfunction()

# The table folder a repository path (file or folder, relative to the source root) belongs to:
# the longest listed folder that is the path or one of its parents; "" when none is.
function(orvane_layer_of path out)
  set(best "")
  string(LENGTH "" best_length)
  foreach(folder IN LISTS ORVANE_LAYER_FOLDERS)
    string(LENGTH "${folder}" length)
    if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER best_length)
      set(best ${folder})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Why `user` may not use `used` (both table folders), or "" when it may: a higher level runs
# back up; a Qt folder is only for Qt folders.
function(orvane_layer_violation user used out)
  set(reason "")
  if(NOT user STREQUAL used)
    if(ORVANE_LAYER_LEVEL_${used} GREATER ORVANE_LAYER_LEVEL_${user})
      set(reason "${used} (level ${ORVANE_LAYER_LEVEL_${used}}) stands above ${user} (level ${ORVANE_LAYER_LEVEL_${user}})")
    elseif(ORVANE_LAYER_QT_${used} AND NOT ORVANE_LAYER_QT_${user})
      set(reason "${used} uses Qt and ${user} may not")
    endif()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# The folders among candidates that user may use (itself, those of its level or below, and Qt
# folders only from a Qt folder), in out: what the link check lets the objects of one folder of a
# library of several folders use.
function(orvane_usable_folders user candidates out)
  set(usable "")
  foreach(candidate IN LISTS candidates)
    orvane_layer_violation(${user} ${candidate} reason)
    if(NOT reason)
      list(APPEND usable ${candidate})
    endif()
  endforeach()
  set(${out} "${usable}" PARENT_SCOPE)
endfunction()

# The ctest tests "layering" (the source tree against cmake/layers.txt), "layering_links" (the
# built folder libraries of the core, and the folders of each module of several, against the
# folders they stand on) and "layering_check" (both checks on small trees with known offences),
# all labelled layering.
function(orvane_layer_tests)
  add_test(NAME layering
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DLAYERS=${CMAKE_SOURCE_DIR}/cmake/layers.txt -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
  get_property(module_manifests GLOBAL PROPERTY ORVANE_MODULE_LINK_MANIFESTS)
  string(JOIN "$<SEMICOLON>" manifests ${CMAKE_BINARY_DIR}/layering/folder_links.cmake ${module_manifests})
  # In a folder of its own: the check lists symbols into files of its working folder.
  add_test(NAME layering_links
    COMMAND ${CMAKE_COMMAND} "-DMANIFEST=${manifests}"
      -DNM=${CMAKE_NM} -P ${CMAKE_SOURCE_DIR}/cmake/check_links.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/layering)
  add_test(NAME layering_check
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/layering_check -DCXX=${CMAKE_CXX_COMPILER} -DNM=${CMAKE_NM}
      -P ${CMAKE_SOURCE_DIR}/tests/cmake/check_layers_test.cmake)
  set_tests_properties(layering layering_links layering_check PROPERTIES LABELS layering)
endfunction()
