# cpack-timestamps.cmake - run by CPack after it has staged the files of a
# package and before it packs them (CPACK_PRE_BUILD_SCRIPTS): every staged
# file and folder gets the time SOURCE_DATE_EPOCH (scripts/release.sh sets it
# to the time of the last commit), so that two builds of one commit pack the
# same times.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack-timestamps: touch failed in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
