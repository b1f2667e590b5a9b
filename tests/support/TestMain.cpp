#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test runs with a Qt application, so event loops, timers and sockets work.
int main(int argc, char** argv)
{
    if (!testEnvironmentIsComplete(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    waitForOtherThreads();
    return status;
}
