#include <QGuiApplication>

#include <gtest/gtest.h>

// The test main for tests that draw: a Qt GUI application, offscreen unless a platform is asked for
// (CTest also runs the executable bare, to list its tests).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
