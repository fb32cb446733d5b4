cmake_minimum_required(VERSION 3.25)
# The include check on a small tree that breaks each kind of rule once: it must fail and name
# every file that breaks one, and pass on the same tree mended.
#   cmake -DCHECK=CheckIncludes.cmake -DWORK=DIR -P CheckIncludesFindsABreak.cmake
file(REMOVE_RECURSE ${WORK})
# Each file that breaks a rule, with the include that breaks it and one that keeps to it.
set(breaks
  # A part of the platform including a part above it.
  "platform/files/Up.h|platform/window/Wnd.h|platform/process/Types.h"
  "platform/process/Up.cpp|platform/serial/SerialPort.h|platform/process/Clock.h"
  # A room including a room above it, or one its row does not name.
  "history/Up.cpp|app/MainDlg.h|platform/files/Files.h"
  "history/Command.cpp|history/command/HistoryCommand.h|history/HistoryFile.h"
  "display/Up.cpp|hosts/headless/HeadlessHost.h|platform/window/PaintDC.h"
  "lab/Up.cpp|serial/PortOptions.h|history/HistoryRecords.h"
  "vocabulary/Up.h|history/HistoryTime.h|vocabulary/Sensor.h"
  "sim/Host.cpp|serial/SerialLink.h|platform/process/FileDescriptor.h"
  "hosts/qt/trend/Up.cpp|display/Grid.h|history/HistoryQueries.h"
  # The two hosts including each other.
  "hosts/headless/Window.cpp|hosts/qt/QtWindow.h|lab/Lab.h"
  # An include of a folder the table does not name.
  "app/Old.cpp|platform/Types.h|platform/process/Types.h")
# Qt outside the window's host, and in its chart arithmetic.
set(qt_breaks display/Widget.cpp hosts/qt/trend/Chart.cpp)
# A file in a folder the table does not name.
set(homeless gadgets/Thing.cpp)
# A file that keeps to its room whatever the others do.
file(WRITE ${WORK}/hosts/qt/QtWindow.cpp "#include <QWidget>\n#include \"app/MainDlg.h\"\n")
file(WRITE ${WORK}/hosts/Main.cpp "#include \"hosts/headless/HeadlessHost.h\"\n#include \"sim/SimDevice.h\"\n")

function(write_tree variant)
  foreach(row IN LISTS breaks)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 file)
    if(variant STREQUAL "broken")
      list(GET row 1 included)
    else()
      list(GET row 2 included)
    endif()
    file(WRITE ${WORK}/${file} "#include <vector>\n#include \"${included}\"\n")
  endforeach()
  foreach(file IN LISTS qt_breaks)
    if(variant STREQUAL "broken")
      file(WRITE ${WORK}/${file} "#include <vector>\n#include <QWidget>\n")
    else()
      file(WRITE ${WORK}/${file} "#include <vector>\n")
    endif()
  endforeach()
  if(variant STREQUAL "broken")
    file(WRITE ${WORK}/${homeless} "#include <vector>\n")
  else()
    file(REMOVE_RECURSE ${WORK}/gadgets)
  endif()
endfunction()

write_tree(broken)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
string(REGEX REPLACE "\n *" " " said "${said}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose rooms are broken")
endif()
set(named ${qt_breaks} ${homeless})
foreach(row IN LISTS breaks)
  string(REGEX REPLACE "\\|.*" "" file "${row}")
  list(APPEND named ${file})
endforeach()
foreach(file IN LISTS named)
  string(FIND "${said}" "${file}:" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${file}:\n${said}")
  endif()
endforeach()
foreach(file hosts/qt/QtWindow.cpp hosts/Main.cpp)
  string(FIND "${said}" "${file}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check named ${file}, which keeps to its room:\n${said}")
  endif()
endforeach()

write_tree(mended)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the check failed a tree that keeps to its rooms:\n${said}")
endif()
