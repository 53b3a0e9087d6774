# korvane_add_test(<target> LABEL unit|gui|e2e [NAME test-name] [AS_USER user] [LOCK resource] [SERIAL]
#                  [TIMEOUT s] [ENV k=v ...] [ARGS ...])
#
# Every test runs through tests/harness/isolated-run.sh, which gives it its own
# HOME, XDG folders and temporary folder, and for gui/e2e tests its own Xvfb
# display, so no test can see the developer's settings or another test's files.
set(KORVANE_TEST_RUNNER ${CMAKE_SOURCE_DIR}/tests/harness/isolated-run.sh)

function(korvane_add_test target)
    cmake_parse_arguments(ARG "SERIAL" "LABEL;TIMEOUT;NAME;AS_USER;LOCK" "ENV;ARGS" ${ARGN})
    if(NOT ARG_NAME)
        set(ARG_NAME ${target})
    endif()
    set(user_args)
    if(ARG_AS_USER)
        set(user_args --as-user ${ARG_AS_USER})
    endif()
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(display_mode none)
    if(ARG_LABEL STREQUAL "gui" OR ARG_LABEL STREQUAL "e2e")
        set(display_mode xvfb)
    endif()
    add_test(NAME ${ARG_NAME}
        COMMAND ${KORVANE_TEST_RUNNER} --display ${display_mode} ${user_args} -- $<TARGET_FILE:${target}> ${ARG_ARGS})
    set_tests_properties(${ARG_NAME} PROPERTIES
        SKIP_RETURN_CODE 77
        LABELS ${ARG_LABEL}
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=$<IF:$<STREQUAL:${display_mode},xvfb>,xcb,offscreen>;${ARG_ENV}")
    if(ARG_SERIAL)
        # Loads the whole machine: runs alone, so other timing-sensitive tests are not starved.
        set_tests_properties(${ARG_NAME} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(ARG_LOCK)
        # Tests sharing a system resource (the e2e server's test user) never run at once.
        set_tests_properties(${ARG_NAME} PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
    endif()
endfunction()
