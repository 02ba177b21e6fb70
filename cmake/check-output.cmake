# check-output.cmake - runs a program and compares what it prints with a
# committed reference, so that every build (Linux 64 and 32 bit, both Windows
# builds under Wine) is held to the same file rather than to each other.
#
#   cmake -DEXPECTED=FILE [-DEMULATOR=PROGRAM] [-DKEEP=REGEX] [-DDROP=REGEX]
#         [-DSORT=ON] -P check-output.cmake -- PROGRAM [ARGS...]
#
# KEEP: only the lines that match it are compared. DROP: what it matches is
# cut from every line (timings, which differ from run to run). SORT: the
# lines are sorted and duplicates dropped. A program that exits with an error
# fails the check whatever it printed. With ENGINE_UPDATE_FIXTURES set in the
# environment the output is written as the new reference instead (to be read
# through before it is committed).
cmake_minimum_required(VERSION 3.20)

if(NOT EXPECTED)
  message(FATAL_ERROR "check-output: EXPECTED is not set")
endif()

set(CHECK check-output)
include("${CMAKE_CURRENT_LIST_DIR}/command-after-separator.cmake")
if(EMULATOR)
  set(shown_command "${EMULATOR} ${shown_command}")
endif()

execute_process(COMMAND ${EMULATOR} ${command}
                OUTPUT_VARIABLE output
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check-output: ${shown_command} exited with '${result}'; it printed:\n${output}")
endif()

# Windows programs end their lines with CR LF.
string(REPLACE "\r\n" "\n" output "${output}")
# No line of our tools holds a semicolon, but a list would split at one.
string(REPLACE ";" "<semicolon>" output "${output}")
string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

set(actual)
foreach(line IN LISTS lines)
  if(DEFINED KEEP AND NOT KEEP STREQUAL "" AND NOT line MATCHES "${KEEP}")
    continue()
  endif()
  if(DEFINED DROP AND NOT DROP STREQUAL "")
    string(REGEX REPLACE "${DROP}" "" line "${line}")
  endif()
  list(APPEND actual "${line}")
endforeach()
if(SORT)
  list(REMOVE_DUPLICATES actual)
  list(SORT actual)
endif()
if(NOT actual)
  message(FATAL_ERROR "check-output: nothing to compare in the output of ${shown_command}:\n${output}")
endif()
list(JOIN actual "\n" actual_text)
set(actual_text "${actual_text}\n")

if(DEFINED ENV{ENGINE_UPDATE_FIXTURES})
  file(WRITE "${EXPECTED}" "${actual_text}")
  message(STATUS "check-output: wrote ${EXPECTED}")
  return()
endif()

if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "check-output: the reference ${EXPECTED} is missing; the output was:\n${actual_text}")
endif()
file(READ "${EXPECTED}" expected_text)
if(actual_text STREQUAL expected_text)
  list(LENGTH actual count)
  message(STATUS "check-output: ${count} lines equal ${EXPECTED}")
  return()
endif()

# The lines that differ, numbered, and the whole output for a fresh look.
string(REGEX REPLACE "\n$" "" expected_trimmed "${expected_text}")
string(REPLACE ";" "<semicolon>" expected_trimmed "${expected_trimmed}")
string(REPLACE "\n" ";" expected_lines "${expected_trimmed}")
list(LENGTH expected_lines expected_count)
list(LENGTH actual actual_count)
set(report "")
set(shown 0)
set(most ${expected_count})
if(actual_count GREATER most)
  set(most ${actual_count})
endif()
math(EXPR most "${most} - 1")
foreach(i RANGE ${most})
  set(want "(no line)")
  set(got "(no line)")
  if(i LESS expected_count)
    list(GET expected_lines ${i} want)
  endif()
  if(i LESS actual_count)
    list(GET actual ${i} got)
  endif()
  if(NOT want STREQUAL got AND shown LESS 20)
    math(EXPR number "${i} + 1")
    string(APPEND report "  line ${number}\n    expected: ${want}\n    actual:   ${got}\n")
    math(EXPR shown "${shown} + 1")
  endif()
endforeach()
# Indented lines are shown as they are, not wrapped.
string(REPLACE "\n" "\n    " shown_text "    ${actual_text}")
message(FATAL_ERROR "check-output: the output of ${shown_command} differs from ${EXPECTED} "
                    "(${expected_count} lines expected, ${actual_count} printed):\n${report}"
                    "the whole output compared:\n${shown_text}")
