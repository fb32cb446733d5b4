# Configures the project twice with Qt hidden: it must stop and say what to install or ask for,
# and it must configure when a build without the window is asked for.
#   cmake -DSOURCE=DIR -DWORK=DIR -DGENERATOR=NAME -P ConfigureWithoutQt.cmake
set(hide_qt -G ${GENERATOR} --fresh -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DBUILD_TESTING=OFF -DVELNOR_SANITIZE=)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/window ${hide_qt}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(status EQUAL 0)
  message(FATAL_ERROR "configured without Qt although the window was not declined")
endif()
string(REGEX REPLACE "[ \n]+" " " said_flat "${said}")
foreach(part "Qt 6 Widgets was not found" "install qt6-base-dev" "-DVELNOR_WINDOW=OFF")
  string(FIND "${said_flat}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the refusal does not say \"${part}\":\n${said}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/no-window ${hide_qt} -DVELNOR_WINDOW=OFF
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a build without the window did not configure:\n${said}")
endif()
message(STATUS "without Qt: refused with the reason, and configured without the window when asked")
