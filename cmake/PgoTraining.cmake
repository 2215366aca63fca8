# The training run of the profile-guided build, run by "cmake -P" from the build:
#   -DPROGRAM=path  the instrumented program    -DEMULATOR=list  what runs it, if anything
#   -DLOG=path      where its output goes
# "varnolt bench" at its own depth: the search the engine spends its time in.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} bench OUTPUT_FILE ${LOG} ERROR_FILE ${LOG}.err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the training run \"${PROGRAM} bench\" failed (${status}); see ${LOG}")
endif()
file(STRINGS ${LOG} signature REGEX "^[0-9]+ nodes [0-9]+ nps$")
if(NOT signature)
  message(FATAL_ERROR "the training run wrote no bench line; see ${LOG}")
endif()
message(STATUS "Training run: ${signature}")
