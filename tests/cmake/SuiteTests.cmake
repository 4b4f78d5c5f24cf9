# Writes the CTest file of one test program: one test per GoogleTest suite,
# run in one process. Each test process pays for loading the library (under
# the sanitizers, most of a second) and for its suite's set-up, so one
# process per test would spend more time starting than testing.
#
# Called after each link of the program, with
#   PROGRAM   the test program
#   OUTPUT    the CTest file to write
#   RESULTS   the folder for GoogleTest's XML report of each suite
#   WORKDIR   the folder the tests run in
#   TIMEOUT   the time limit of one suite, in seconds
# Suites whose name contains "Concurrent" carry the label Concurrent.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column: "Suite." or "Prefix/Suite/0.",
  # possibly followed by a comment naming the type parameter.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "_" report "${suite}")
    string(APPEND content
      "add_test([=[${suite}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=] "
      "[=[--gtest_output=xml:${RESULTS}/${report}.xml]=])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] "
      "ENVIRONMENT TZ=UTC TIMEOUT ${TIMEOUT}")
    if(suite MATCHES "Concurrent")
      string(APPEND content " LABELS Concurrent")
    endif()
    string(APPEND content ")\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUTPUT}" "${content}")
