# Tests of the layer checks on small trees made here: the include check
# (cmake/check_layers.cmake) on source trees, the link check (cmake/check_links.cmake) on folders
# of objects compiled here with CXX and read with NM.
#
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -DCXX=<c++> -DNM=<nm>
#         -P check_layers_test.cmake
#
# Every case is a clean tree plus at most one file; the check must accept the clean tree and
# reject each added offence with a message naming the file and the reason.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/OrvaneLayers.cmake)
if(NOT SOURCE_DIR OR NOT WORK_DIR OR NOT CXX OR NOT NM)
  message(FATAL_ERROR
    "usage: cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<dir> -DCXX=<c++> -DNM=<nm> -P check_layers_test.cmake")
endif()

set(table [=[
# a table of its own, so renumbering the real one changes nothing here
10 platform/oleaut
20 platform/win32
30 platform/ui qt
40 analysis/base
50 analysis/filter
60 analysis/engine   # engine
70 analysis/store
80 automation
90 console/shell qt
92 console/runs qt
94 console/pages qt
96 console/nodes qt
]=])

# path|content of the clean tree: includes down, within a folder, within a layer, from a
# subfolder, relative ones, other libraries' headers, Qt in Qt folders.
set(clean_files
  "platform/oleaut/variant.h|#include <vector>\n#include \"sqlite3.h\"\n"
  "platform/win32/path.h|#include \"platform/oleaut/variant.h\"\n"
  "platform/ui/box.h|#include <QtWidgets/QMessageBox>\n#include \"platform/win32/path.h\"\n"
  "analysis/base/a.h|#include \"b.h\"\n  #  include <string>\n"
  "analysis/base/b.h|#include \"platform/oleaut/variant.h\"\n"
  "analysis/filter/f.h|#include \"../base/a.h\"\n"
  "analysis/engine/e.h|#include \"analysis/filter/f.h\"\n"
  "analysis/engine/detail/d.cpp|#include \"../e.h\"\n#include \"analysis/engine/e.h\"\n"
  "analysis/store/s.h|#include \"analysis/engine/detail/d.cpp\"\n"
  "automation/auto.h|#include \"analysis/store/s.h\"\n// #include \"console/shell/x.h\" is no include\n"
  "console/shell/tree.h|#include <QWidget>\n#include \"platform/ui/box.h\"\n"
  "console/runs/run.h|#include \"console/shell/tree.h\"\n"
  "console/pages/page.h|#include \"console/runs/run.h\"\n#include \"automation/auto.h\"\n"
  "console/pages/report/form.h|#include \"console/pages/page.h\"\n"
  "console/nodes/node.h|#include \"console/pages/report/form.h\"\n#include \"console/shell/tree.h\"\n")

# name|path|content|what the message must say
set(cases
  "upward|analysis/filter/g.h|#include \"analysis/engine/e.h\"\n|analysis/filter/g.h: includes analysis/engine/e.h: analysis/engine \\(level 60\\) stands above analysis/filter \\(level 50\\)"
  "upward relative|analysis/filter/g.h|#include \"../store/s.h\"\n|analysis/filter/g.h: includes ../store/s.h: analysis/store \\(level 70\\) stands above"
  "upward through a parent step|analysis/engine/g.h|#include \"analysis/engine/../store/s.h\"\n|analysis/engine/g.h: includes analysis/engine/../store/s.h: analysis/store \\(level 70\\) stands above"
  "upward from a subfolder|analysis/base/deep/g.cpp|#include <analysis/filter/f.h>\n|analysis/base/deep/g.cpp: includes analysis/filter/f.h: analysis/filter"
  "upward into the platform|platform/oleaut/g.h|#include \"platform/win32/path.h\"\n|platform/oleaut/g.h: includes platform/win32/path.h: platform/win32"
  "Qt header|analysis/base/g.cpp|#include <QString>\n|analysis/base/g.cpp: includes QString: Qt is not used in analysis/base"
  "Qt module header|automation/g.cpp|#include <QtCore/QObject>\n|automation/g.cpp: includes QtCore/QObject: Qt is not used in automation"
  "Qt folder|automation/g.h|#include \"platform/ui/box.h\"\n|automation/g.h: includes platform/ui/box.h: platform/ui uses Qt and automation may not"
  "file in no layer|platform/newthing/n.h|#include <vector>\n|platform/newthing/n.h: its folder is in no layer"
  "upward inside the console|console/shell/g.h|#include \"console/pages/page.h\"\n|console/shell/g.h: includes console/pages/page.h: console/pages \\(level 94\\) stands above console/shell \\(level 90\\)"
  "upward from a page's subfolder|console/pages/report/g.cpp|#include \"console/nodes/node.h\"\n|console/pages/report/g.cpp: includes console/nodes/node.h: console/nodes \\(level 96\\) stands above console/pages"
  "upward from the runs into the pages|console/runs/g.cpp|#include \"console/pages/report/form.h\"\n|console/runs/g.cpp: includes console/pages/report/form.h: console/pages \\(level 94\\) stands above console/runs \\(level 92\\)"
  "include of no layer|analysis/base/g.h|#include \"analysis/nowhere/x.h\"\n|analysis/base/g.h: includes analysis/nowhere/x.h, whose folder is in no layer")

function(make_tree dir)
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/layers.txt "${table}")
  foreach(entry IN LISTS clean_files ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 content)
    string(REPLACE "\\n" "\n" content "${content}")
    file(WRITE ${dir}/${path} "${content}")
  endforeach()
endfunction()

function(run_check dir result output)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -DLAYERS=${dir}/layers.txt
      -P ${SOURCE_DIR}/cmake/check_layers.cmake
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

# A check run on a tree with one offence must fail with exactly that offence, described as
# expected; anything else is added to failures.
function(judge_offence name code out expected)
  if(code EQUAL 0)
    list(APPEND failures "${name}: accepted")
  elseif(NOT out MATCHES "${expected}")
    list(APPEND failures "${name}: the message does not say \"${expected}\":\n${out}")
  elseif(NOT out MATCHES "1 offence\\(s\\) against")
    list(APPEND failures "${name}: more than the one offence reported:\n${out}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(failures "")

make_tree(${WORK_DIR}/clean)
run_check(${WORK_DIR}/clean code out)
if(NOT code EQUAL 0)
  list(APPEND failures "the clean tree was refused:\n${out}")
elseif(NOT out MATCHES "layering: 15 files")
  list(APPEND failures "the clean tree was not read whole:\n${out}")
endif()

set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 content)
  list(GET parts 3 expected)
  math(EXPR index "${index} + 1")
  make_tree(${WORK_DIR}/case${index} "${path}|${content}")
  run_check(${WORK_DIR}/case${index} code out)
  judge_offence("${name}" ${code} "${out}" "${expected}")
endforeach()

# The link check. Folders low < high, and side beside them standing on nothing; each folder's
# objects are compiled from "path|content" sources, with '~' standing for ';' (which would split
# the lists). A call to the C library is nobody's here.
set(link_stands_on_low low)
set(link_stands_on_high "high;low")
set(link_stands_on_side side)
set(clean_link_sources
  "low/low.cpp|int lowValue() { return 1~ }\n"
  "high/high.cpp|int lowValue()~\nint highValue() { return lowValue() + 1~ }\n"
  "high/text.cpp|#include <cstring>\nunsigned long highLength(const char* s) { return std::strlen(s)~ }\n"
  "side/side.cpp|inline int sideTwice(int v) { return 2 * v~ }\nint sideValue() { return sideTwice(3)~ }\n")

# name|path|content|what the message must say[|path|content of one more source]
set(link_cases
  "upward call|low/planted.cpp|int highValue()~\nint lowCallsUp() { return highValue()~ }\n|low/planted.cpp.o uses highValue\\(\\), defined only in high, which low does not stand on"
  "call into a folder not stood on|side/planted.cpp|int lowValue()~\nint sideCallsLow() { return lowValue()~ }\n|side/planted.cpp.o uses lowValue\\(\\), defined only in low"
  "upward variable|low/planted.cpp|extern int highCounter~\nint lowReads() { return highCounter~ }\n|uses highCounter, defined only in high|high/counter.cpp|int highCounter = 4~\n")

# Writes each "path|content" source under dir and compiles it to <objects>/<path>.o; the
# objects' paths go to out.
function(compile_link_sources dir objects out)
  set(compiled "")
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 content)
    string(REPLACE "\\n" "\n" content "${content}")
    string(REPLACE "~" ";" content "${content}")
    file(WRITE ${dir}/${path} "${content}")
    get_filename_component(object_dir ${objects}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${object_dir})
    execute_process(COMMAND ${CXX} -std=c++20 -O1 -c ${dir}/${path} -o ${objects}/${path}.o
      RESULT_VARIABLE code ERROR_VARIABLE errors)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "cannot compile ${path}: ${errors}")
    endif()
    list(APPEND compiled ${objects}/${path}.o)
  endforeach()
  set(${out} "${compiled}" PARENT_SCOPE)
endfunction()

function(make_link_tree dir)
  file(REMOVE_RECURSE ${dir})
  set(manifest "set(ORVANE_LINK_FOLDERS \"low;high;side\")\n")
  foreach(folder low high side)
    set(objects_${folder} "")
  endforeach()
  compile_link_sources(${dir} ${dir} objects ${clean_link_sources} ${ARGN})
  foreach(object IN LISTS objects)
    file(RELATIVE_PATH path ${dir} ${object})
    string(REGEX REPLACE "/.*" "" folder "${path}")
    list(APPEND objects_${folder} ${object})
  endforeach()
  foreach(folder low high side)
    string(APPEND manifest "set(ORVANE_LINK_OBJECTS_${folder} \"${objects_${folder}}\")\n"
      "set(ORVANE_LINK_ALLOWED_${folder} \"${link_stands_on_${folder}}\")\n")
  endforeach()
  file(WRITE ${dir}/folder_links.cmake "${manifest}")
endfunction()

function(run_link_check dir result output)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${dir}/folder_links.cmake -DNM=${NM}
      -P ${SOURCE_DIR}/cmake/check_links.cmake
    # The check lists symbols into files of its working folder: the tree's own, not the build
    # folder, where the check of the real tree runs at the same time.
    WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

# Runs the link check on the clean tree that maker (make_link_tree ...) makes, which must pass
# with folder_count folders, and on one such tree per "name|path|content|what the message must
# say[|path|content of one more source]" case, with the case's sources added, which must fail
# with that offence.
function(judge_link_trees maker what folder_count)
  string(MAKE_C_IDENTIFIER "${what}" name)
  cmake_language(CALL ${maker} ${WORK_DIR}/${name}_clean)
  run_link_check(${WORK_DIR}/${name}_clean code out)
  if(NOT code EQUAL 0)
    list(APPEND failures "the clean ${what} tree was refused:\n${out}")
  elseif(NOT out MATCHES "layering links: ${folder_count} folders")
    list(APPEND failures "the clean ${what} tree was not read whole:\n${out}")
  endif()
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    list(GET parts 2 content)
    list(GET parts 3 expected)
    set(extra "")
    list(LENGTH parts part_count)
    if(part_count GREATER 4)
      list(GET parts 4 extra_path)
      list(GET parts 5 extra_content)
      set(extra "${extra_path}|${extra_content}")
    endif()
    math(EXPR link_index "${link_index} + 1")
    cmake_language(CALL ${maker} ${WORK_DIR}/links${link_index} "${path}|${content}" ${extra})
    run_link_check(${WORK_DIR}/links${link_index} code out)
    judge_offence("${name}" ${code} "${out}" "${expected}")
  endforeach()
  set(link_index ${link_index} PARENT_SCOPE)
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(link_index 0)
judge_link_trees(make_link_tree "link" 3 ${link_cases})

# The link check on the folders of one module, as orvane_module writes its manifest: all objects
# of one library, each folder's found by its path (a page's subfolder with its folder), each
# folder allowed the folders of the table it may use.
file(WRITE ${WORK_DIR}/console_layers.txt "${table}")
orvane_read_layers(${WORK_DIR}/console_layers.txt)
set(console_folders console/shell console/runs console/pages console/nodes)
set(clean_console_sources
  "console/shell/shell.cpp|int shellValue() { return 1~ }\n"
  "console/runs/run.cpp|int shellValue()~\nint runValue() { return shellValue() + 1~ }\n"
  "console/pages/page.cpp|int runValue()~\nint pageValue() { return runValue() + 1~ }\n"
  "console/pages/report/form.cpp|int shellValue()~\nint formValue() { return shellValue() + 2~ }\n"
  "console/nodes/node.cpp|int pageValue()~\nint formValue()~\nint nodeValue() { return pageValue() + formValue()~ }\n")

# name|path|content|what the message must say
set(console_link_cases
  "upward call inside the console|console/shell/planted.cpp|int pageValue()~\nint shellCallsUp() { return pageValue()~ }\n|console/shell/planted.cpp.o uses pageValue\\(\\), defined only in console/pages, which console/shell does not stand on"
  "upward call from a page's subfolder|console/pages/report/planted.cpp|int nodeValue()~\nint formCallsUp() { return nodeValue()~ }\n|console/pages/planted.cpp.o uses nodeValue\\(\\), defined only in console/nodes, which console/pages does not stand on")

function(make_console_link_tree dir)
  file(REMOVE_RECURSE ${dir})
  compile_link_sources(${dir} ${dir}/orvane_console_code.dir/. objects ${clean_console_sources} ${ARGN})
  set(manifest "set(ORVANE_LINK_FOLDERS \"${console_folders}\")\n")
  foreach(folder IN LISTS console_folders)
    set(folder_objects ${objects})
    list(FILTER folder_objects INCLUDE REGEX "[.]dir/([.]/)?${folder}/")
    orvane_usable_folders(${folder} "${console_folders}" usable)
    string(APPEND manifest "set(\"ORVANE_LINK_OBJECTS_${folder}\" \"${folder_objects}\")\n"
      "set(\"ORVANE_LINK_ALLOWED_${folder}\" \"${usable}\")\n")
  endforeach()
  file(WRITE ${dir}/folder_links.cmake "${manifest}")
endfunction()

judge_link_trees(make_console_link_tree "console link" 4 ${console_link_cases})

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "layer checks: the clean trees, ${index} include and ${link_index} link offences judged as expected")
