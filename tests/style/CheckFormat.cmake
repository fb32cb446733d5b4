# Every C++ source of the project is laid out as its .clang-format says. Files are found when
# the test runs, so one added since the configure is checked too; build folders are skipped.
# cmake -DROOT=SOURCE_DIR -DCLANG_FORMAT=PROGRAM -P CheckFormat.cmake
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format-14 is not installed (scripts/install-deps installs it)")
endif()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h")
list(FILTER sources EXCLUDE REGEX "^(build[^/]*|\\.[^/]*)/")
list(SORT sources)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror --style=file ${sources}
  WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${complaints}")
  list(LENGTH lines count)
  list(JOIN lines "\n" shown)
  message(FATAL_ERROR "${count} places differ from .clang-format (clang-format -i FILE lays them out):\n${shown}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files laid out as .clang-format says")
