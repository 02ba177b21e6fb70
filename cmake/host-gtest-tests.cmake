# host-gtest-tests.cmake - included by CTest (TEST_INCLUDE_FILES): lists the
# cases of a GoogleTest program built for the build machine and adds one test
# for each, as gtest_discover_tests does for the programs of this build.
#   HOST_GTEST_PROGRAM, HOST_GTEST_TIMEOUT, HOST_GTEST_LABELS are set by the
#   including file.
if(NOT EXISTS "${HOST_GTEST_PROGRAM}")
  add_test(E2E.NotBuilt "${CMAKE_COMMAND}" -E echo "missing: ${HOST_GTEST_PROGRAM}")
  set_tests_properties(E2E.NotBuilt PROPERTIES WILL_FAIL ON)
  return()
endif()
execute_process(COMMAND "${HOST_GTEST_PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  add_test(E2E.ListFailed "${CMAKE_COMMAND}" -E false)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ ]*#.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    set(name "${suite}.${CMAKE_MATCH_1}")
    add_test("${name}" "${HOST_GTEST_PROGRAM}" "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES TIMEOUT ${HOST_GTEST_TIMEOUT} LABELS "${HOST_GTEST_LABELS}")
  endif()
endforeach()
