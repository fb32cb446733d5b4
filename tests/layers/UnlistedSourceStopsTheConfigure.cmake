# A copy of the project with one source file that no target lists: its configure must stop and
# name the file, and the same copy without that file must configure.
#   cmake -DSOURCE=DIR -DWORK=DIR -DGENERATOR=NAME -P UnlistedSourceStopsTheConfigure.cmake
file(REMOVE_RECURSE ${WORK})
foreach(item CMakeLists.txt LICENSE README.md cmake packaging platform res app acquisition serial reports
    display history schedule hosts sim bench tests docs)
  file(COPY ${SOURCE}/${item} DESTINATION ${WORK}/source)
endforeach()
set(configure -G ${GENERATOR} -DBUILD_TESTING=OFF -DVELNOR_WINDOW=OFF -DVELNOR_SANITIZE=)

file(WRITE ${WORK}/source/reports/Forgotten.cpp "int Forgotten() { return 0; }\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build ${configure}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(status EQUAL 0)
  message(FATAL_ERROR "configured although reports/Forgotten.cpp is built by no target")
endif()
string(FIND "${said}" "reports/Forgotten.cpp" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the refusal does not name reports/Forgotten.cpp:\n${said}")
endif()

file(REMOVE ${WORK}/source/reports/Forgotten.cpp)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build --fresh ${configure}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the project without the unlisted file did not configure:\n${said}")
endif()
file(REMOVE_RECURSE ${WORK})
