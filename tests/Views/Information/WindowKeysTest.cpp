/*
 * Opens each secondary window, sends it one closing key and checks that this window goes while the
 * main window and the program stay. Each row of the table at the end becomes a test of its own
 * through the parameterised fixture, which also inherits the rig that starts the application. The
 * key is sent only once the window is exposed and active, and the whole round is run twice on the
 * same window.
 */
#include "ShellRig.h"

#include <ostream>

namespace {

// The program's secondary windows close on Esc and on Ctrl+W alike; the main window and the program
// stay.
struct CloseCase {
    const char* window;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowKeys : public ::testing::TestWithParam<CloseCase>, public ShellRig {};

TEST_P(WindowKeys, CloseTheWindow)
{
    const CloseCase& c = GetParam();
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open();
    app->openWindow(QString::fromLatin1(c.window));
    QQuickWindow* window = app->window(QString::fromLatin1(c.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A Qt shortcut bound to a window fires only while that window is active, so the key has to
    // wait for activation.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, c.key, c.modifiers);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shows(c.window));
    EXPECT_TRUE(shows("main"));
    EXPECT_FALSE(app->delegate().finishingQuit()) << "closing a secondary window does not quit";

    // Open again, it closes again.
    app->openWindow(QString::fromLatin1(c.window));
    // The pointer fetched before the first close is used again, so this relies on closing to hide
    // the window and not destroy it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, c.key, c.modifiers);
    EXPECT_FALSE(shows(c.window));
}

const CloseCase closeCases[] = {
    {"settings", Qt::Key_Escape, {}, "SettingsEsc"},
    {"settings", Qt::Key_W, Qt::ControlModifier, "SettingsCtrlW"},
    {"about", Qt::Key_Escape, {}, "InformationEsc"},
    {"about", Qt::Key_W, Qt::ControlModifier, "InformationCtrlW"},
    {"quick-start", Qt::Key_Escape, {}, "QuickStartEsc"},
    {"quick-start", Qt::Key_W, Qt::ControlModifier, "QuickStartCtrlW"},
};

// The row's name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, WindowKeys, ::testing::ValuesIn(closeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
