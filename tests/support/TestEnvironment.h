#pragma once

// Whether this test process may run: CTest gives every test the variables of GLOWMILL_TEST_ENVIRONMENT
// (cmake/GlowmillTargets.cmake); without them the sanitizers run without their options and
// suppressions, and Qt wants a display. Listing the tests (CTest's discovery) runs bare and is allowed.
// Says on stderr what is missing.
bool testEnvironmentIsComplete(int argc, char** argv);

// Qt's network threads end on their own once their work is gone, and OpenSSL frees each thread's state
// as the thread ends. A process that exits meanwhile runs OpenSSL's exit clean-up beside that: a leak
// report, or a double free. So a test process waits for its other threads to be gone, for as long as
// their number keeps falling; a thread that stays (a D-Bus connection's, say) costs a moment.
void waitForOtherThreads();
