# Lists a test executable's tests and writes its ctest entries. With
# TEST_SHARDS > 0 the suites are dealt into that many entries of about equal test counts, each run
# by one process (`<executable>_<n>`); otherwise each suite is an entry of its own. The suites in
# TEST_SOLO get one entry, and process, per test case.
#
# Included by ctest once TEST_EXECUTABLE, TEST_NAME, TEST_OUT, TEST_ENV, TEST_LOCK, TEST_SOLO,
# TEST_SHARDS, TEST_PORT_SUITES (suites that reach the coach's ports), TEST_TIMEOUT (seconds per
# test case) and TEST_CMAKE (cmake itself) are set.
cmake_policy(VERSION 3.25)

execute_process(
    COMMAND "${TEST_CMAKE}" -E env ${TEST_ENV} "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites)
foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set("cases_${suite}")
    elseif(line MATCHES "^  ([^ ]+)$")
        list(APPEND "cases_${suite}" "${CMAKE_MATCH_1}")
    endif()
endforeach()

# One bracket argument per property value; the environment is one list value.
set(properties "ENVIRONMENT [=[${TEST_ENV}]=]")
if(TEST_LOCK)
    string(PREPEND properties "RESOURCE_LOCK [=[${TEST_LOCK}]=] ")
endif()

# A shared process gets its cases' time limits added up, to at most 10 minutes: a hang still ends
# the run, naming the case that was running.
function(emit name filter timeout)
    if(timeout GREATER 600)
        set(timeout 600)
    endif()
    string(APPEND script "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n")
    list(JOIN ARGN " " extra)
    string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT ${timeout} ${extra} ${properties})\n")
    set(script "${script}" PARENT_SCOPE)
endfunction()

set(script "")
set(count 0)
set(batched)
foreach(suite IN LISTS suites)
    list(LENGTH "cases_${suite}" cases)
    math(EXPR count "${count} + ${cases}")
    if(suite IN_LIST TEST_PORT_SUITES)
        # On the coach's fixed ports: never beside a coach test.
        math(EXPR timeout "${TEST_TIMEOUT} * ${cases}")
        emit("${suite}" "${suite}.*" ${timeout} RESOURCE_LOCK coach_ports)
    elseif(suite IN_LIST TEST_SOLO)
        foreach(case IN LISTS "cases_${suite}")
            emit("${suite}.${case}" "${suite}.${case}" ${TEST_TIMEOUT}
                 SKIP_REGULAR_EXPRESSION "[=[\\[  SKIPPED \\]]=]")
        endforeach()
    elseif(TEST_SHARDS GREATER 0)
        list(APPEND batched "${suite}")
    else()
        math(EXPR timeout "${TEST_TIMEOUT} * ${cases}")
        emit("${suite}" "${suite}.*" ${timeout})
    endif()
endforeach()

# Each suite goes to the shard with the fewest test cases so far.
if(batched)
    math(EXPR last "${TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
        set("load_${shard}" 0)
        set("filter_${shard}")
    endforeach()
    foreach(suite IN LISTS batched)
        set(lightest 0)
        foreach(shard RANGE ${last})
            if(load_${shard} LESS load_${lightest})
                set(lightest ${shard})
            endif()
        endforeach()
        list(LENGTH "cases_${suite}" cases)
        math(EXPR "load_${lightest}" "${load_${lightest}} + ${cases}")
        list(APPEND "filter_${lightest}" "${suite}.*")
    endforeach()
    foreach(shard RANGE ${last})
        if(filter_${shard})
            list(JOIN "filter_${shard}" ":" filter)
            math(EXPR timeout "${TEST_TIMEOUT} * ${load_${shard}}")
            math(EXPR number "${shard} + 1")
            emit("${TEST_NAME}_${number}" "${filter}" ${timeout})
        endif()
    endforeach()
endif()
file(WRITE "${TEST_OUT}" "# ${count} test cases in ${TEST_EXECUTABLE}\n${script}")
