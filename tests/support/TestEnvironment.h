#pragma once

// Whether this test process may run: CTest gives every test the variables of GLOWMILL_TEST_ENVIRONMENT
// (cmake/GlowmillTargets.cmake); without them the sanitizers run without their options and
// suppressions, and Qt wants a display. Listing the tests (CTest's discovery) runs bare and is allowed.
// Says on stderr what is missing.
bool testEnvironmentIsComplete(int argc, char** argv);
