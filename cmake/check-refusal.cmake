# check-refusal.cmake - runs a tool on arguments it must refuse: it exits
# with STATUS, says why on standard error (ERROR, a regular expression) and
# prints nothing on standard output, where a script would read a count.
# With OUTPUT (a regular expression) the run is one that answers and ends:
# standard output must match it, and ERROR may be "^$" for nothing.
#
#   cmake -DSTATUS=N -DERROR=REGEX [-DOUTPUT=REGEX] [-DEMULATOR=PROGRAM]
#         -P check-refusal.cmake -- PROGRAM [ARGS...]
cmake_minimum_required(VERSION 3.20)

if(NOT DEFINED STATUS OR NOT DEFINED ERROR)
  message(FATAL_ERROR "check-refusal: STATUS and ERROR must be set")
endif()
set(CHECK check-refusal)
include("${CMAKE_CURRENT_LIST_DIR}/command-after-separator.cmake")

execute_process(COMMAND ${EMULATOR} ${command}
                INPUT_FILE /dev/null
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE result
                TIMEOUT 60)
set(faults "")
if(NOT result STREQUAL "${STATUS}")
  string(APPEND faults "  exit status '${result}', not ${STATUS}\n")
endif()
if(DEFINED OUTPUT)
  if(NOT output MATCHES "${OUTPUT}")
    string(APPEND faults "  standard output does not match '${OUTPUT}':\n${output}\n")
  endif()
elseif(NOT output STREQUAL "")
  string(APPEND faults "  standard output is not empty:\n${output}\n")
endif()
if(NOT errors MATCHES "${ERROR}")
  string(APPEND faults "  standard error does not say '${ERROR}':\n${errors}\n")
endif()
if(faults)
  message(FATAL_ERROR "check-refusal: ${shown_command}\n${faults}")
endif()
message(STATUS "check-refusal: ${shown_command} refused with status ${result}")
