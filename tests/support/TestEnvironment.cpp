#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace {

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
