# Included by CTest before it runs: registers one test per test suite of a test program, run as
# `--gtest_filter=<suite>.*` in one process. Starting a sanitizer-built test program costs most of
# a second, more than most tests take, so a process per test made the start-up most of the run.
# The suites are listed again whenever the program is newer than the list.
#
# The sanitizer build looks for leaks when each suite's process ends (and in the programs a suite
# starts, which inherit its environment), with the suppressions in TBO_SUITE_LEAK_SUPPRESSIONS.
#
# Set by the including file: TBO_SUITE_PROGRAM, TBO_SUITE_LIST, TBO_SUITE_DIR, TBO_SUITE_WARP_CACHE,
# TBO_SUITE_TEST_TIMEOUT (seconds a test may take; a suite gets that much per test),
# TBO_SUITE_LEAK_SUPPRESSIONS, TBO_SUITE_COSTS (the table of the longest tests' times).
if(NOT EXISTS "${TBO_SUITE_PROGRAM}")
    get_filename_component(missing "${TBO_SUITE_PROGRAM}" NAME)
    add_test("${missing}_NOT_BUILT" "${missing}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${TBO_SUITE_LIST}" OR "${TBO_SUITE_PROGRAM}" IS_NEWER_THAN "${TBO_SUITE_LIST}" OR
   "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${TBO_SUITE_LIST}" OR
   "${TBO_SUITE_COSTS}" IS_NEWER_THAN "${TBO_SUITE_LIST}")
    include("${TBO_SUITE_COSTS}")
    set(ENV{ASAN_OPTIONS} "detect_leaks=0")
    execute_process(COMMAND "${TBO_SUITE_PROGRAM}" --gtest_list_tests
                    WORKING_DIRECTORY "${TBO_SUITE_DIR}"
                    OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
        # Shown as a failing test of its own; the other programs' tests still run.
        get_filename_component(program "${TBO_SUITE_PROGRAM}" NAME)
        add_test("${program}_NOT_LISTED" "${TBO_SUITE_PROGRAM}" --gtest_list_tests)
        return()
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    # The suites in order, each with its number of tests.
    set(suites "")
    foreach(line IN LISTS lines)
        # A suite's line starts at the first column and ends its name with a dot; its tests follow,
        # indented.
        if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
            list(APPEND suites "${suite}")
            set(count_${suite} 0)
        elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
            math(EXPR count_${suite} "${count_${suite}} + 1")
        endif()
    endforeach()
    set(script "")
    # The suites whose tests run the sound library's or the movie player's threads: the tsan preset
    # runs them.
    set(thread_suites HostThreads SoundStreaming SoundTracks VoicedLines VdqCommand VkmPlayerTest VkmPlayerTiming
        VkmPlayerSound)
    list(APPEND thread_suites PlayMovieTest)
    foreach(suite IN LISTS suites)
        # Each test keeps the time it had when it ran alone.
        set(tests ${count_${suite}})
        if(tests LESS 1)
            set(tests 1)
        endif()
        math(EXPR timeout "${TBO_SUITE_TEST_TIMEOUT} * ${tests}")
        string(APPEND script
            "add_test([=[${suite}]=] [==[${TBO_SUITE_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==] "
            "--gtest_also_run_disabled_tests)\n"
            "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${TBO_SUITE_DIR}]==] "
            "TIMEOUT ${timeout} ENVIRONMENT [==[ASAN_OPTIONS=detect_leaks=1;"
            "LSAN_OPTIONS=suppressions=${TBO_SUITE_LEAK_SUPPRESSIONS}:print_suppressions=0]==] "
            "ENVIRONMENT_MODIFICATION [==[TBO_WARP_CACHE=set:${TBO_SUITE_WARP_CACHE}]==])\n")
        # CTest starts the costliest tests first; before it has times of its own (a fresh build
        # folder, as every CI run has), the table's.
        if(DEFINED TBO_TEST_COST_${suite})
            string(APPEND script "set_tests_properties([=[${suite}]=] PROPERTIES COST ${TBO_TEST_COST_${suite}})\n")
        endif()
        # The suites that answer boxes of the desktop on a virtual display: one at a time, since a
        # loaded display server may fail to show a box in time. A box nobody could answer is closed
        # by its player, so none of them needs more than a few minutes: a suite that takes longer
        # is stuck, and is ended then rather than holding the run.
        if(suite MATCHES "^(Keys/)?DesktopBox$|^DesktopDiscPrompt$|^DesktopDisplayLost$")
            string(APPEND script "set_tests_properties([=[${suite}]=] PROPERTIES RESOURCE_LOCK desktop "
                "TIMEOUT ${TBO_DESKTOP_SUITE_TIMEOUT})\n")
        endif()
        list(FIND thread_suites "${suite}" thread_suite)
        if(NOT thread_suite EQUAL -1)
            string(APPEND script "set_tests_properties([=[${suite}]=] PROPERTIES LABELS threads)\n")
        endif()
    endforeach()
    file(WRITE "${TBO_SUITE_LIST}" "${script}")
endif()
include("${TBO_SUITE_LIST}")
