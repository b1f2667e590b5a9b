# Project-wide settings for our own targets: strict warnings, errors in project code only.
function(glowmill_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# What every test process needs, set once for all of them. TestMain refuses to run a test that lacks
# any of these names, so a test that misses its environment fails loudly instead of passing unchecked.
set(GLOWMILL_TEST_ENVIRONMENT
    QT_QPA_PLATFORM=offscreen
    QT_FORCE_STDERR_LOGGING=1
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    UBSAN_OPTIONS=print_stacktrace=1
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp)
set(GLOWMILL_TEST_ENVIRONMENT_NAMES)
foreach(entry IN LISTS GLOWMILL_TEST_ENVIRONMENT)
    string(REGEX REPLACE "=.*" "" name "${entry}")
    list(APPEND GLOWMILL_TEST_ENVIRONMENT_NAMES "${name}")
endforeach()

# The folder of the Hue Bridge replies that the tests and the benchmarks read, as GLOWMILL_HUE_FIXTURES
# to those that link `HueFixtures`.
add_library(HueFixtures INTERFACE)
target_compile_definitions(HueFixtures INTERFACE GLOWMILL_HUE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/support/fixtures/hue")

# glowmill_add_test(NAME name SOURCES ... LIBRARIES ... [LABELS ...] [WRAPPER program] [EMULATOR program]
#                   [ENVIRONMENT NAME=value ...] [GUI] [TIMEOUT seconds])
# One gtest executable. Each of its tests becomes a CTest test, listed when CTest runs; with a WRAPPER
# (such as tests/support/with-keyring) the executable runs whole, as one CTest test, inside it; with an
# EMULATOR (such as tests/support/with-system-bus) each test runs inside it on its own. LABELS default
# to "unit". ENVIRONMENT adds to what every test gets. GUI gives it a QGuiApplication in place of the
# QCoreApplication, for tests that draw. TIMEOUT (default 120) bounds each CTest test.
function(glowmill_add_test)
    cmake_parse_arguments(ARG "GUI" "NAME;WRAPPER;EMULATOR;TIMEOUT" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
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
    set(environment ${GLOWMILL_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
    if(ARG_EMULATOR)
        set_target_properties(${ARG_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_EMULATOR})
    endif()
    if(ARG_WRAPPER)
        add_test(NAME ${ARG_NAME} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${ARG_NAME}>)
        set_tests_properties(${ARG_NAME} PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            LABELS "${labels}"
            ENVIRONMENT "${environment}")
        return()
    endif()
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${ARG_NAME}_TESTS
        PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            LABELS "${labels}")
    # The discovered tests' PROPERTIES lose every list entry after the first (CMake 3.25 passes the
    # list on as separate arguments), so the environment is set by a file CTest reads after discovery.
    set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_environment.cmake")
    file(WRITE "${environment_file}"
        "if(${ARG_NAME}_TESTS)\n"
        "    set_tests_properties(\${${ARG_NAME}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()

# glowmill_add_quick_tests(NAME name SOURCES ... [LIBRARIES ...] [FOLDERS folder...] [TIMEOUT seconds])
# One Qt Quick Test executable, `<name>Tests`, with the views' QML module linked in; each tst_*.qml
# file of the FOLDERS (below the calling folder; the calling folder itself without them) is a CTest
# test of its own, `<name>.tst_Something`, labelled "views". TIMEOUT defaults to 120.
function(glowmill_add_quick_tests)
    cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBRARIES;FOLDERS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(target ${ARG_NAME}Tests)
    add_executable(${target} ${ARG_SOURCES})
    glowmill_project_target(${target})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} Views Viewsplugin Qt6::QuickTest)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.qml)
    if(ARG_FOLDERS)
        set(patterns)
    endif()
    foreach(folder IN LISTS ARG_FOLDERS)
        list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.qml)
    endforeach()
    file(GLOB files CONFIGURE_DEPENDS ${patterns})
    foreach(file IN LISTS files)
        get_filename_component(name ${file} NAME_WE)
        add_test(NAME ${ARG_NAME}.${name} COMMAND ${target} -input ${file})
        set_tests_properties(${ARG_NAME}.${name} PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            LABELS views
            ENVIRONMENT "${GLOWMILL_TEST_ENVIRONMENT}")
    endforeach()
endfunction()

# glowmill_add_benchmark(NAME name SOURCES ... LIBRARIES ...)
# One Google Benchmark program whose main ends with the floor table (bench/FloorTableReporter.h).
function(glowmill_add_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    glowmill_project_target(${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE BenchSupport ${ARG_LIBRARIES})
endfunction()
