# wine-start.cmake - starts a Wine session before the tests of a Windows
# build run. Wine starts its background programs (services, the desktop
# window) with the first Windows program of a session, and they keep that
# program's output open until the session ends: CTest would wait for that
# test until the last one is done. Started here, they write to LOG instead.
#
#   cmake -DWINE=PROGRAM -DLOG=FILE -P wine-start.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${WINE} wineboot
                OUTPUT_FILE ${LOG} ERROR_FILE ${LOG}
                RESULT_VARIABLE result
                TIMEOUT 300)
if(NOT result EQUAL 0)
  file(READ ${LOG} text)
  message(FATAL_ERROR "wine-start: '${WINE} wineboot' exited with '${result}':\n${text}")
endif()
message(STATUS "wine-start: a Wine session runs (WINEPREFIX: '$ENV{WINEPREFIX}')")
