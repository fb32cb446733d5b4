# Configures the project with NDEBUG in CMAKE_CXX_FLAGS, as CXXFLAGS in the environment would put
# it: a build with assertions must stop and say why; the Release build, which has none, must
# configure.
#   cmake -DSOURCE=DIR -DWORK=DIR -DGENERATOR=NAME -P NdebugInTheFlagsStops.cmake
set(configure -G ${GENERATOR} --fresh -DBUILD_TESTING=OFF -DVELNOR_WINDOW=OFF -DVELNOR_SANITIZE=)

foreach(flags "-DNDEBUG" "-O2 -DNDEBUG=1 -g" "-D NDEBUG")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/with-assertions ${configure}
      -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=${flags}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(status EQUAL 0)
    message(FATAL_ERROR "configured a build with assertions although CMAKE_CXX_FLAGS is \"${flags}\"")
  endif()
  string(REGEX REPLACE "[ \n]+" " " said_flat "${said}")
  foreach(part "NDEBUG" "turns the assertions off")
    string(FIND "${said_flat}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the refusal of \"${flags}\" does not say \"${part}\":\n${said}")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/release ${configure}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-DNDEBUG
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a Release build given -DNDEBUG did not configure:\n${said}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "NDEBUG in the flags: refused with the reason where assertions run, taken in Release")
