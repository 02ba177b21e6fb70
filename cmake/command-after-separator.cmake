# command-after-separator.cmake - for a script run with cmake -P: the
# program and its arguments after "--" on cmake's own command line, as the
# list `command` and the text `shown_command` for messages. CHECK names the
# script in its error when nothing follows "--".
set(command)
set(seen_separator OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(seen_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator ON)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "${CHECK}: no program given after --")
endif()
list(JOIN command " " shown_command)
