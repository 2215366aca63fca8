# Prints why the tests of the last ctest run were skipped: the lines "Suite.Test: reason" that the
# skipped tests wrote to the log named by LOG, sorted by test name. Prints nothing when none was.
if(NOT LOG OR NOT EXISTS "${LOG}")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C sort "${LOG}"
                OUTPUT_VARIABLE reasons RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
  file(READ "${LOG}" reasons)
endif()
string(STRIP "${reasons}" reasons)
if(reasons STREQUAL "")
  return()
endif()
string(REPLACE "\n" "\n\t" reasons "${reasons}")
message(NOTICE "\nWhy they were skipped:\n\t${reasons}")
