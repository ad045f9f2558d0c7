# Configures the project afresh with a given generator in a scratch directory, as a newcomer would
# with `cmake -S . -B b`, and fails if CMake does. The scratch directory is removed either way.
#   cmake -D SOURCE_DIR=... -D SCRATCH=... -D GENERATOR=... -P configure.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH} -G ${GENERATOR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Configuring with ${GENERATOR} failed:\n${output}")
endif()
