# Runs the expansion viewer on one input and compares its output with the expected file.
execute_process(COMMAND ${VIEWER} ${INPUT} WORKING_DIRECTORY ${DIR}
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ ${DIR}/${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "viewer output for ${INPUT} differs (exit ${status}):\n${actual}${errors}\n--- expected:\n${expected}")
endif()
