# Project-wide settings for our own targets: strict warnings, errors in project code only.
function(glowmill_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# glowmill_add_test(NAME name SOURCES ... LIBRARIES ... [LABELS ...] [GUI])
# One gtest executable; each of its tests becomes a CTest test, listed when CTest runs. GUI gives it
# a QGuiApplication in place of the QCoreApplication, for tests that draw.
function(glowmill_add_test)
    cmake_parse_arguments(ARG "GUI" "NAME" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    if(ARG_GUI)
        # Linked as an object of the executable, so that the support library's main is never taken.
        list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp)
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    glowmill_project_target(${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE TestSupport ${ARG_LIBRARIES})
    set(labels ${ARG_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT 120
            LABELS "${labels}"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FORCE_STDERR_LOGGING=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
endfunction()

# glowmill_add_benchmark(NAME name SOURCES ... LIBRARIES ...)
function(glowmill_add_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    glowmill_project_target(${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_LIBRARIES})
endfunction()
