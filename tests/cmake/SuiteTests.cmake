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
#   LAUNCHER  a command the suites run under, its words separated by "|", or
#             empty
#   LABEL     a label of every suite, or empty
#   NO_EMULATOR  suites that cannot run under the launcher's emulator,
#             separated by "|", or empty
# Suites whose name contains "Concurrent" carry the label Concurrent; those
# in NO_EMULATOR the label NoEmulator.
string(REPLACE "|" ";" LAUNCHER "${LAUNCHER}")
string(REPLACE "|" ";" NO_EMULATOR "${NO_EMULATOR}")
execute_process(COMMAND ${LAUNCHER} "${PROGRAM}" --gtest_list_tests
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
    set(command "")
    foreach(word IN LISTS LAUNCHER)
      string(APPEND command "[=[${word}]=] ")
    endforeach()
    string(APPEND content
      "add_test([=[${suite}]=] ${command}[=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=] "
      "[=[--gtest_output=xml:${RESULTS}/${report}.xml]=])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] "
      "ENVIRONMENT TZ=UTC TIMEOUT ${TIMEOUT}")
    set(labels ${LABEL})
    if(suite MATCHES "Concurrent")
      list(APPEND labels Concurrent)
    endif()
    list(FIND NO_EMULATOR "${suite}" unfit)
    if(NOT unfit EQUAL -1)
      list(APPEND labels NoEmulator)
    endif()
    if(labels)
      string(APPEND content " LABELS [=[${labels}]=]")
    endif()
    string(APPEND content ")\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUTPUT}" "${content}")
