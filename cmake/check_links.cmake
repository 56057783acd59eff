# Checks the folders of a library at link level, as check_layers.cmake checks their #includes: a
# folder may use only symbols that it defines itself or that a folder it stands on defines (for
# the core's folder libraries their DEPENDS in CMakeLists.txt, directly or through others; for
# the folders of a module, those of its level or below). A declaration written by hand, without
# the header, slips past the include check but not past this one.
#
#   cmake -DMANIFEST=<manifest>[;<manifest>...] -DNM=<nm> -P cmake/check_links.cmake
#
# A manifest (written into the build folder by orvane_core_library for the core and by
# orvane_module for a module of several folders, or by a test) describes one library: it sets
# ORVANE_LINK_FOLDERS and, per folder, ORVANE_LINK_OBJECTS_<folder> (its object files) and
# ORVANE_LINK_ALLOWED_<folder> (the folder and every folder it stands on). Each manifest is
# judged alone: symbols that no folder of it defines belong to other libraries (the core for a
# module, the C++ runtime, SQLite ...) and are not judged. Fails, listing each offence with the
# object file and the demangled symbol, when a folder uses what only a folder outside its
# allowed ones defines.

cmake_minimum_required(VERSION 3.25)

if(NOT MANIFEST OR NOT NM)
  message(FATAL_ERROR "usage: cmake -DMANIFEST=<manifest>[;<manifest>...] -DNM=<nm> -P check_links.cmake")
endif()

# The global symbols of a folder's objects, as "<object>|<symbol>" entries: those it defines
# in <prefix>_defined, those it needs in <prefix>_undefined. Weak undefined symbols (w, v) need
# no definition, so they are neither. nm writes to a file: a pipe of megabytes is slow to read.
function(read_symbols folder prefix)
  if(NOT ORVANE_LINK_OBJECTS_${folder})
    set(${prefix}_defined "" PARENT_SCOPE)
    set(${prefix}_undefined "" PARENT_SCOPE)
    return()
  endif()
  foreach(object IN LISTS ORVANE_LINK_OBJECTS_${folder})
    if(NOT EXISTS ${object})
      message(FATAL_ERROR "${object} is not built: build the libraries before checking their links")
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "${folder}" file_name)
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/check_links_${file_name}.txt)
  execute_process(COMMAND ${NM} -P -A -g ${ORVANE_LINK_OBJECTS_${folder}}
    RESULT_VARIABLE code OUTPUT_FILE ${listing} ERROR_VARIABLE errors)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${NM} failed: ${errors}")
  endif()
  file(STRINGS ${listing} lines)
  file(REMOVE ${listing})
  set(defined "")
  set(undefined "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+): ([^ ]+) ([A-Za-z])")
      get_filename_component(object_name "${CMAKE_MATCH_1}" NAME)
      set(symbol "${CMAKE_MATCH_2}")
      set(type "${CMAKE_MATCH_3}")
      if(type STREQUAL "U")
        list(APPEND undefined "${object_name}|${symbol}")
      elseif(NOT type MATCHES "^[wv]$")
        list(APPEND defined "${object_name}|${symbol}")
      endif()
    endif()
  endforeach()
  set(${prefix}_defined "${defined}" PARENT_SCOPE)
  set(${prefix}_undefined "${undefined}" PARENT_SCOPE)
endfunction()

# The offences of the library one manifest describes, added to offences and offending_symbols;
# its folders counted in folder_count.
function(check_manifest manifest)
  include(${manifest})
  foreach(folder IN LISTS ORVANE_LINK_FOLDERS)
    read_symbols(${folder} symbols)
    set("undefined_${folder}" "${symbols_undefined}")
    foreach(entry IN LISTS symbols_defined)
      string(REGEX REPLACE "^[^|]*\\|" "" symbol "${entry}")
      list(APPEND "definers_${symbol}" ${folder})
    endforeach()
  endforeach()

  foreach(folder IN LISTS ORVANE_LINK_FOLDERS)
    set(used "${undefined_${folder}}")
    list(REMOVE_DUPLICATES used)
    foreach(entry IN LISTS used)
      string(REGEX REPLACE "\\|.*" "" object "${entry}")
      string(REGEX REPLACE "^[^|]*\\|" "" symbol "${entry}")
      if(NOT DEFINED "definers_${symbol}")
        continue()
      endif()
      set(allowed FALSE)
      foreach(definer IN LISTS "definers_${symbol}")
        if(definer IN_LIST ORVANE_LINK_ALLOWED_${folder})
          set(allowed TRUE)
          break()
        endif()
      endforeach()
      if(NOT allowed)
        set(owners "${definers_${symbol}}")
        list(REMOVE_DUPLICATES owners)
        string(JOIN ", " owners ${owners})
        list(APPEND offences "${folder}/${object} uses @${symbol}@, defined only in ${owners}, which ${folder} does not stand on")
        list(APPEND offending_symbols ${symbol})
      endif()
    endforeach()
  endforeach()

  list(LENGTH ORVANE_LINK_FOLDERS folders)
  math(EXPR folders "${folder_count} + ${folders}")
  set(folder_count ${folders} PARENT_SCOPE)
  set(offences "${offences}" PARENT_SCOPE)
  set(offending_symbols "${offending_symbols}" PARENT_SCOPE)
endfunction()

set(offences "")
set(offending_symbols "")
set(folder_count 0)
foreach(manifest IN LISTS MANIFEST)
  check_manifest(${manifest})
endforeach()

list(LENGTH offences offence_count)
if(offence_count GREATER 0)
  string(JOIN "\n  " text ${offences})
  # Mangled names are exact but unreadable: show the demangled name where c++filt is at hand.
  find_program(CXXFILT NAMES c++filt)
  list(REMOVE_DUPLICATES offending_symbols)
  foreach(symbol IN LISTS offending_symbols)
    set(readable "${symbol}")
    if(CXXFILT)
      execute_process(COMMAND ${CXXFILT} ${symbol} OUTPUT_VARIABLE readable OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    string(REPLACE "@${symbol}@" "${readable}" text "${text}")
  endforeach()
  message(FATAL_ERROR "${offence_count} offence(s) against the folders' dependencies:\n  ${text}")
endif()
message(STATUS "layering links: ${folder_count} folders use only the folders they stand on")
