#pragma once

// For tests of code that keeps state for the whole process, which no test can reset: Qt Multimedia,
// for one, connects to the sound server once per process and keeps that connection, or the lack of
// one, for good. Such a test starts with
//
//     if (ranInOwnProcess())
//         return;
//
// Unless it is the only test this process runs, the test runs again, alone, in a new process of the
// same executable and environment; its output is passed on, and its failure or skip becomes this
// test's. In that new process (or when it is the only test anyway) this gives false and the test's
// body runs here.
bool ranInOwnProcess();
