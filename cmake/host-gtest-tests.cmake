# host-gtest-tests.cmake - included by CTest (TEST_INCLUDE_FILES): lists the
# cases of a GoogleTest program built for the build machine and adds one test
# for each, as gtest_discover_tests does for the programs of this build.
#   HOST_GTEST_PROGRAM, HOST_GTEST_TIMEOUT are set by the including file;
#   HOST_GTEST_PREFIX goes before every test's name and HOST_GTEST_LABELS are
#   the tests' labels (both may be empty).
set(labels)
if(HOST_GTEST_LABELS)
  set(labels LABELS "${HOST_GTEST_LABELS}")
endif()
if(NOT EXISTS "${HOST_GTEST_PROGRAM}")
  add_test(${HOST_GTEST_PREFIX}E2E.NotBuilt "${CMAKE_COMMAND}" -E echo "missing: ${HOST_GTEST_PROGRAM}")
  set_tests_properties(${HOST_GTEST_PREFIX}E2E.NotBuilt PROPERTIES WILL_FAIL ON ${labels})
  return()
endif()
execute_process(COMMAND "${HOST_GTEST_PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  add_test(${HOST_GTEST_PREFIX}E2E.ListFailed "${CMAKE_COMMAND}" -E false)
  if(labels)
    set_tests_properties(${HOST_GTEST_PREFIX}E2E.ListFailed PROPERTIES ${labels})
  endif()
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
    add_test("${HOST_GTEST_PREFIX}${name}" "${HOST_GTEST_PROGRAM}" "--gtest_filter=${name}")
    set_tests_properties("${HOST_GTEST_PREFIX}${name}" PROPERTIES TIMEOUT ${HOST_GTEST_TIMEOUT}
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${labels})
  endif()
endforeach()
