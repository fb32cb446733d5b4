cmake_minimum_required(VERSION 3.25)
# Checks that every source file includes only what its room may use. The rooms, top to bottom;
# a room includes itself and the rooms its row names, and a row names only rooms below it:
set(rooms
  "hosts                | hosts/headless hosts/qt hosts/lab lab history/command system hosts/qt/trend history sim platform vocabulary"
  "hosts/headless       | hosts/lab lab system history platform vocabulary"
  "hosts/qt             | hosts/lab lab system hosts/qt/trend history platform vocabulary"
  "hosts/lab            | lab system history platform vocabulary"
  "lab                  | history platform vocabulary"
  "history/command      | reports history platform vocabulary"
  "app acquisition serial reports display res schedule | system history platform vocabulary"
  "hosts/qt/trend       | history platform vocabulary"
  "history              | platform vocabulary"
  "sim                  | platform vocabulary"
  "platform/window      | platform/drawing platform/serial platform/files platform/process vocabulary"
  "platform/drawing     | platform/serial platform/files platform/process vocabulary"
  "platform/serial      | platform/files platform/process vocabulary"
  "platform/files       | platform/process vocabulary"
  "platform/process     | vocabulary"
  "vocabulary           | ")
# Outside the rooms, and bound by none of them: the tests and the tools around the program.
set(outside tests bench fuzz packaging)
# Words that stand for several rooms in a row.
set(system app acquisition serial reports display res schedule)
set(platform platform/window platform/drawing platform/serial platform/files platform/process)
# Qt's headers appear only in the window's host (not its chart arithmetic) and its tests.
set(qt_allowed "^(hosts/qt|tests/qt|bench/qt)/")
set(qt_refused "^hosts/qt/trend/")
# Known includes that break a row, each to be mended where it lies: "FILE -> INCLUDED". One
# that is mended must leave the list.
set(known_breaks "")
#   cmake -DROOT=DIR -P CheckIncludes.cmake
# Lists every include that breaks a row (and a file whose folder has no row) and fails when
# there is one.

# Each room with the rooms it may include, and each room's place from the top.
set(names "")
set(index 0)
foreach(row IN LISTS rooms)
  string(REPLACE "|" ";" halves "${row}")
  list(GET halves 0 left)
  list(GET halves 1 right)
  separate_arguments(folders UNIX_COMMAND "${left}")
  separate_arguments(words UNIX_COMMAND "${right}")
  set(may "")
  foreach(word IN LISTS words)
    if(DEFINED ${word})
      list(APPEND may ${${word}})
    else()
      list(APPEND may ${word})
    endif()
  endforeach()
  foreach(folder IN LISTS folders)
    list(APPEND names ${folder})
    set(may_${folder} ${folders} ${may})
    string(STRIP "${right}" row_${folder})
    if(NOT row_${folder})
      set(row_${folder} "nothing of ours")
    endif()
    set(floor_${folder} ${index})
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()
foreach(folder IN LISTS outside)
  list(APPEND names ${folder})
endforeach()

# The table itself is ordered: a row names only rooms below it.
foreach(folder IN LISTS names)
  foreach(other IN LISTS may_${folder})
    if(NOT DEFINED floor_${other})
      message(FATAL_ERROR "the row of ${folder} names ${other}, which has no row")
    elseif(floor_${other} LESS floor_${folder})
      message(FATAL_ERROR "the row of ${folder} names ${other}, which lies above it")
    endif()
  endforeach()
endforeach()

# The room of a path: the longest folder of the table it lies in; empty when none.
function(room_of path out)
  set(found "")
  set(length 0)
  foreach(folder IN LISTS names)
    string(LENGTH "${folder}" size)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0 AND size GREATER length)
      set(found ${folder})
      set(length ${size})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Every top-level folder with sources, build trees aside; the first part of each path in the
# table is one of ours.
set(tops "")
foreach(folder IN LISTS names)
  string(REGEX REPLACE "/.*" "" top ${folder})
  list(APPEND tops ${top})
endforeach()
list(REMOVE_DUPLICATES tops)
file(GLOB entries RELATIVE ${ROOT} LIST_DIRECTORIES true ${ROOT}/*)
set(files "")
foreach(entry IN LISTS entries)
  if(NOT IS_DIRECTORY ${ROOT}/${entry} OR entry MATCHES "^\\." OR EXISTS ${ROOT}/${entry}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${entry}/*.h ${ROOT}/${entry}/*.cpp)
  list(APPEND files ${found})
endforeach()

set(broken "")
set(known_seen "")
foreach(file IN LISTS files)
  room_of(${file} room)
  if(NOT room)
    list(APPEND broken "${file}: its folder has no row in the table")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "<(Q[A-Za-z]*)[/>]" AND (NOT file MATCHES "${qt_allowed}" OR file MATCHES "${qt_refused}"))
      list(APPEND broken "${file}: ${line} (Qt belongs to hosts/qt/ but not its trend/, tests/qt/ and bench/qt/)")
    endif()
    if(room IN_LIST outside OR NOT line MATCHES "\"(([a-z_]+)/[^\"]*)\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    if(NOT CMAKE_MATCH_2 IN_LIST tops)
      continue()  # not one of ours: a library's header, or a test's own
    endif()
    room_of(${included} target)
    if(NOT target)
      set(why "${included} lies in a folder that has no row in the table")
    elseif(target STREQUAL room OR target IN_LIST may_${room})
      continue()
    else()
      if(floor_${target} LESS_EQUAL floor_${room})
        set(why "${target} lies above ${room}, which may include only: ${row_${room}}")
      else()
        set(why "${room} may include only: ${row_${room}}")
      endif()
    endif()
    if("${file} -> ${included}" IN_LIST known_breaks)
      list(APPEND known_seen "${file} -> ${included}")
      continue()
    endif()
    list(APPEND broken "${file}: ${line} (${why})")
  endforeach()
endforeach()

# A known break that is mended leaves the list too.
foreach(known IN LISTS known_breaks)
  string(REGEX REPLACE " -> .*" "" known_file "${known}")
  if(EXISTS ${ROOT}/${known_file} AND NOT known IN_LIST known_seen)
    list(APPEND broken "${known}: mended, so it leaves the list of known breaks")
  endif()
endforeach()

list(LENGTH files count)
if(broken)
  list(JOIN broken "\n" text)
  message(FATAL_ERROR "includes across the rooms:\n${text}")
endif()
list(LENGTH known_breaks known_count)
message(STATUS "${count} files: every include keeps to its room (${known_count} known breaks)")
