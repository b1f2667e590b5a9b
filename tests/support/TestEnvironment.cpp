/*
 * Guards both ends of a test process. Before the tests, the variables named in
 * GLOWMILL_TEST_ENVIRONMENT_NAMES must be set, unless the run only lists tests; after them, the
 * thread count is polled until the process is alone or a time limit passes.
 */
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

QList<QByteArray> missingEnvironment()
{
    QList<QByteArray> missing;
    for (const QByteArray& name : QByteArray(GLOWMILL_TEST_ENVIRONMENT_NAMES).split(',')) {
        // A variable set to an empty value counts as present.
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
    // One directory per thread, the caller's included, so 1 means alone. Without /proc the count
    // is 0 and the wait ends at once.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

bool testEnvironmentIsComplete(int argc, char** argv)
{
    if (onlyListsTests(argc, argv))
        return true;
    const QList<QByteArray> missing = missingEnvironment();
    if (missing.isEmpty())
        return true;
    std::fprintf(stderr, "The test environment is missing %s: run the tests through CTest.\n",
                 missing.join(", ").constData());
    return false;
}

void waitForOtherThreads()
{
    QThreadPool::globalInstance()->waitForDone();
    using Clock = std::chrono::steady_clock;
    // This limit covers the polling only, not the thread pool wait above. A count going 3, 2, 2
    // ends the loop about 250 ms after the drop, since each change restarts that shorter limit.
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
