# Runs a Qt Test program (through EMULATOR, if given) with its log written to a file, then prints
# that log: under Wine a Qt program's standard output does not reach the terminal.
set(log ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.log)
file(REMOVE ${log})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} -o ${log},txt RESULT_VARIABLE status)
if(EXISTS ${log})
    file(READ ${log} text)
    string(REPLACE "\r" "" text "${text}")
    message("${text}")
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME} exited with ${status}")
endif()
