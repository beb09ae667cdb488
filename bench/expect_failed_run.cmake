# Runs PROGRAM with ARGS (a ;-list) and passes when it ends with exit code 1 and says "ERROR OCCURRED":
# a benchmark's error fails its run.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 1)
  message(FATAL_ERROR "expected exit code 1, got ${result}")
endif()
if(NOT output MATCHES "ERROR OCCURRED")
  message(FATAL_ERROR "no \"ERROR OCCURRED\" in the output")
endif()
