#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QtGlobal>

#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
