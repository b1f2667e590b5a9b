#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The variables CTest gives every test (GLOWMILL_TEST_ENVIRONMENT in cmake/GlowmillTargets.cmake):
// without them the sanitizers run without their options and suppressions, and Qt wants a display.
QList<QByteArray> missingEnvironment()
{
    QList<QByteArray> missing;
    for (const QByteArray& name : QByteArray(GLOWMILL_TEST_ENVIRONMENT_NAMES).split(',')) {
        if (!qEnvironmentVariableIsSet(name.constData()))
            missing.append(name);
    }
    return missing;
}

bool onlyListsTests(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Qt's network threads end on their own once their work is gone, and OpenSSL frees each thread's state
// as the thread ends. A process that exits meanwhile runs OpenSSL's exit clean-up beside that: a leak
// report, or a double free. So the process waits for its other threads to be gone, for as long as
// their number keeps falling; a thread that stays (a D-Bus connection's, say) costs a moment.
void waitForOtherThreads()
{
    QThreadPool::globalInstance()->waitForDone();
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    qsizetype last = threadCount();
    auto lastChange = Clock::now();
    while (last > 1 && Clock::now() < giveUp && Clock::now() - lastChange < std::chrono::milliseconds(250)) {
        QThread::msleep(2);
        const qsizetype now = threadCount();
        if (now != last) {
            last = now;
            lastChange = Clock::now();
        }
    }
}

} // namespace

// Every test runs with a Qt application, so event loops, timers and sockets work.
int main(int argc, char** argv)
{
    // Test discovery runs the executable bare; everything else must run in the test environment.
    if (!onlyListsTests(argc, argv)) {
        if (const QList<QByteArray> missing = missingEnvironment(); !missing.isEmpty()) {
            std::fprintf(stderr, "The test environment is missing %s: run the tests through CTest.\n",
                         missing.join(", ").constData());
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    waitForOtherThreads();
    return status;
}
