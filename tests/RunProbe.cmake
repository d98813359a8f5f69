# Runs quorvent-probe (through EMULATOR, if given) and checks its exit status against STATUS and
# its output against the regular expression EXPECTED. Its output goes to a file first, so that
# the status is the probe's own; Windows line ends are taken as plain ones.
execute_process(COMMAND ${EMULATOR} ${PROBE}
    RESULT_VARIABLE status
    OUTPUT_FILE probe-output.txt
    TIMEOUT 120)
file(READ probe-output.txt output)
string(REPLACE "\r" "" output "${output}")
message("${output}")
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "quorvent-probe exited with ${status}, not ${STATUS}")
endif()
if(NOT output MATCHES "${EXPECTED}")
    message(FATAL_ERROR "quorvent-probe's output does not match: ${EXPECTED}")
endif()
