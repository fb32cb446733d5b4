cmake_minimum_required(VERSION 3.25)
# The include check on a small tree that breaks each kind of rule once: it must fail and name
# every file that breaks one, and pass on the same tree mended.
#   cmake -DCHECK=CheckIncludes.cmake -DWORK=DIR -P CheckIncludesFindsABreak.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/platform/Up.h "#include \"platform/Types.h\"\n#include \"app/MainDlg.h\"\n")
file(WRITE ${WORK}/display/Widget.cpp "#include <vector>\n#include <QWidget>\n")
file(WRITE ${WORK}/sim/Host.cpp "#include \"sim/SimDevice.h\"\n#include \"serial/SerialLink.h\"\n")
file(WRITE ${WORK}/hosts/headless/Window.cpp "#include \"hosts/qt/QtWindow.h\"\n")
file(WRITE ${WORK}/hosts/qt/QtWindow.cpp "#include <QWidget>\n#include \"app/MainDlg.h\"\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose layers are broken")
endif()
foreach(file platform/Up.h display/Widget.cpp sim/Host.cpp hosts/headless/Window.cpp)
  string(FIND "${said}" "${file}:" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${file}:\n${said}")
  endif()
endforeach()
string(FIND "${said}" "hosts/qt/QtWindow.cpp" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check named a file that keeps to its layer:\n${said}")
endif()

file(WRITE ${WORK}/platform/Up.h "#include \"platform/Types.h\"\n")
file(WRITE ${WORK}/display/Widget.cpp "#include <vector>\n#include \"platform/PaintDC.h\"\n")
file(WRITE ${WORK}/sim/Host.cpp "#include \"sim/SimDevice.h\"\n#include \"platform/UniqueFd.h\"\n")
file(WRITE ${WORK}/hosts/headless/Window.cpp "#include \"hosts/CommandLine.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the check failed a tree that keeps to its layers:\n${said}")
endif()
