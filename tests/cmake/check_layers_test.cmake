# Tests of the layer check (cmake/check_layers.cmake) on small trees made here:
#
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P check_layers_test.cmake
#
# Every case is a clean tree plus at most one file; the check must accept the clean tree and
# reject each added offence with a message naming the file and the reason.

cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<dir> -P check_layers_test.cmake")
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
90 console/pages qt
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
  "console/shell/tree.h|#include <QWidget>\n#include \"console/pages/page.h\"\n#include \"platform/ui/box.h\"\n"
  "console/pages/page.h|#include \"console/shell/tree.h\"\n#include \"automation/auto.h\"\n")

# name|path|content|what the message must say
set(cases
  "upward|analysis/filter/g.h|#include \"analysis/engine/e.h\"\n|analysis/filter/g.h: includes analysis/engine/e.h: analysis/engine \\(level 60\\) stands above analysis/filter \\(level 50\\)"
  "upward relative|analysis/filter/g.h|#include \"../store/s.h\"\n|analysis/filter/g.h: includes ../store/s.h: analysis/store \\(level 70\\) stands above"
  "upward from a subfolder|analysis/base/deep/g.cpp|#include <analysis/filter/f.h>\n|analysis/base/deep/g.cpp: includes analysis/filter/f.h: analysis/filter"
  "upward into the platform|platform/oleaut/g.h|#include \"platform/win32/path.h\"\n|platform/oleaut/g.h: includes platform/win32/path.h: platform/win32"
  "Qt header|analysis/base/g.cpp|#include <QString>\n|analysis/base/g.cpp: includes QString: Qt is not used in analysis/base"
  "Qt module header|automation/g.cpp|#include <QtCore/QObject>\n|automation/g.cpp: includes QtCore/QObject: Qt is not used in automation"
  "Qt folder|automation/g.h|#include \"platform/ui/box.h\"\n|automation/g.h: includes platform/ui/box.h: platform/ui uses Qt and automation may not"
  "file in no layer|platform/newthing/n.h|#include <vector>\n|platform/newthing/n.h: its folder is in no layer"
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

set(failures "")

make_tree(${WORK_DIR}/clean)
run_check(${WORK_DIR}/clean code out)
if(NOT code EQUAL 0)
  list(APPEND failures "the clean tree was refused:\n${out}")
elseif(NOT out MATCHES "layering: 12 files")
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
  if(code EQUAL 0)
    list(APPEND failures "${name}: accepted")
  elseif(NOT out MATCHES "${expected}")
    list(APPEND failures "${name}: the message does not say \"${expected}\":\n${out}")
  elseif(NOT out MATCHES "1 offence\\(s\\) against")
    list(APPEND failures "${name}: more than the one offence reported:\n${out}")
  endif()
endforeach()

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "layer check: the clean tree and ${index} offences judged as expected")
