# Runs quorvent-probe (through EMULATOR, if given) and checks its exit status against STATUS and
# its output against the regular expression EXPECTED. Its output goes to a file first, so that
# the status is the probe's own; Windows line ends are taken as plain ones. The file is named after
# the probe, since the tests of the other probes run beside this one in the same folder.
get_filename_component(probe_name "${PROBE}" NAME_WE)
set(output_file "${probe_name}-output.txt")
execute_process(COMMAND ${EMULATOR} ${PROBE}
    RESULT_VARIABLE status
    OUTPUT_FILE "${output_file}"
    TIMEOUT 120)
file(READ "${output_file}" output)
string(REPLACE "\r" "" output "${output}")
message("${output}")
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "quorvent-probe exited with ${status}, not ${STATUS}")
endif()
if(NOT output MATCHES "${EXPECTED}")
    message(FATAL_ERROR "quorvent-probe's output does not match: ${EXPECTED}")
endif()
