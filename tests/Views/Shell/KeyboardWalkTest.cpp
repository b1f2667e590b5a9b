#include "ShellRig.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The whole game played with the keyboard alone, on the program's own windows around the real
// controller: every step is a key press, and every control reached by Tab shows its focus ring.
class KeyboardWalk : public ::testing::Test, public ShellRig {
protected:
    static QQuickItem* focused(QQuickWindow* window) { return window->activeFocusItem(); }

    static QString focusedName(QQuickWindow* window)
    {
        QQuickItem* item = focused(window);
        return item ? item->objectName() : QString();
    }

    // The control's own ring shows.
    static bool ringShows(QQuickItem* control)
    {
        const QList<QQuickItem*> rings = control->findChildren<QQuickItem*>(QStringLiteral("focusRing"));
        return std::any_of(rings.begin(), rings.end(), [](QQuickItem* ring) { return ring->isVisible(); });
    }

    static void press(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
        QCoreApplication::processEvents();
    }

    // Tabs until the control of this name has the focus; it must show its ring there.
    static void tabTo(QQuickWindow* window, const char* name)
    {
        for (int i = 0; i < 60 && focusedName(window) != QLatin1String(name); ++i)
            press(window, Qt::Key_Tab);
        ASSERT_EQ(focusedName(window), QLatin1String(name)) << "Tab never reaches " << name;
        EXPECT_TRUE(ringShows(focused(window))) << name << " shows no focus ring";
    }

    // The control of this name takes the focus, showing its ring (a hand-over waits for the next turn
    // of the event loop).
    static bool takes(QQuickWindow* window, const char* name)
    {
        return QTest::qWaitFor([&] { return focusedName(window) == QLatin1String(name); }, 5000) &&
               ringShows(focused(window));
    }

    // Tabs once around the window from the focused control: every control on the way shows its ring,
    // but for the stock controls named, which draw their own focus.
    static void everyRingShows(QQuickWindow* window, const QStringList& stock)
    {
        QQuickItem* first = focused(window);
        ASSERT_TRUE(first);
        QStringList reached;
        for (int i = 0; i < 60; ++i) {
            press(window, Qt::Key_Tab);
            QQuickItem* item = focused(window);
            ASSERT_TRUE(item);
            if (item == first)
                break;
            reached.append(item->objectName());
            if (!stock.contains(item->objectName())) {
                EXPECT_TRUE(ringShows(item)) << "no focus ring on " << item->objectName().toStdString() << " ("
                                             << item->metaObject()->className() << ")";
            }
        }
        EXPECT_EQ(focused(window), first) << "Tab comes round again, through " << reached.join(' ').toStdString();
    }

    // The item of this name has faded out (a screen that slid away, a game's steppers), so that Tab no
    // longer passes it.
    bool gone(const char* name) const
    {
        return QTest::qWaitFor([&] {
            auto* item = mainWindow()->findChild<QQuickItem*>(QString::fromLatin1(name));
            return !item || !item->isVisible() || item->opacity() == 0;
        });
    }

    template <typename Done> bool settle(Done done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            run(0.05);
            QCoreApplication::processEvents();
        }
        return done();
    }
};

TEST_F(KeyboardWalk, TheWholeGame)
{
    open();

    // Quick Start, offered at the first launch, closes from its own keys.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("quick-start"); }));
    QQuickWindow* guide = app->window(QStringLiteral("quick-start"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(guide));
    tabTo(guide, "quickStart.dontShowAgain");
    tabTo(guide, "quickStart.dismiss");
    press(guide, Qt::Key_Space);
    ASSERT_FALSE(shows("quick-start"));

    // The desktop hands the focus back to the main window.
    QQuickWindow* main = mainWindow();
    main->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    // The setup screen: the sockets, a panel's controls, and the demo.
    ASSERT_EQ(model->screen(), Screen::setup);
    tabTo(main, "bikeSocket");
    tabTo(main, "bridgeSocket");
    press(main, Qt::Key_Space);
    EXPECT_EQ(model->setupFocus(), SetupItem::bridge);
    EXPECT_EQ(focusedName(main), QStringLiteral("bridgeSocket"));
    everyRingShows(main, {});
    tabTo(main, "lampsSocket");
    tabTo(main, "typeAddress");
    press(main, Qt::Key_Space);
    EXPECT_EQ(focusedName(main), QStringLiteral("address")) << "the field takes the button's place";
    // The demo goes on to the stage by itself.
    tabTo(main, "demoButton");
    press(main, Qt::Key_Space);
    ASSERT_TRUE(model->demo());
    ASSERT_EQ(model->screen(), Screen::stage);
    ASSERT_TRUE(gone("setupScreen"));

    // A game: choose it, start, pause, resume, stop.
    tabTo(main, "challengeTile");
    press(main, Qt::Key_Space);
    EXPECT_EQ(model->settings().mode, GeneratorMode::challenge);
    ASSERT_TRUE(gone("fullNudger"));
    everyRingShows(main, {"demoSlider", "autoSwitch"});
    tabTo(main, "startButton");
    press(main, Qt::Key_Space);
    ASSERT_EQ(model->phase(), SessionPhase::countdown);
    ASSERT_TRUE(takes(main, "pauseButton"));
    press(main, Qt::Key_Space);
    ASSERT_EQ(model->phase(), SessionPhase::paused);
    ASSERT_TRUE(takes(main, "resumeButton"));
    press(main, Qt::Key_Space);
    ASSERT_EQ(model->phase(), SessionPhase::countdown);
    ASSERT_TRUE(takes(main, "pauseButton"));
    ASSERT_TRUE(settle([&] { return model->phase() == SessionPhase::running; }));
    tabTo(main, "stopButton");
    press(main, Qt::Key_Space);
    ASSERT_TRUE(settle([&] { return model->phase() == SessionPhase::idle; }));
    ASSERT_TRUE(takes(main, "startButton"));

    // Back to the setup screen through the title bar's bike plug.
    tabTo(main, "bikePlug");
    press(main, Qt::Key_Space);
    EXPECT_EQ(model->screen(), Screen::setup);
    EXPECT_EQ(model->setupFocus(), SetupItem::bike);

    // Settings, then quit, each by its key.
    press(main, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("settings"); }));
    QSignalSpy terminated(app.get(), &GlowmillApp::terminate);
    press(app->window(QStringLiteral("settings")), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !terminated.isEmpty(); }, 10000));
}

// The menus by their keys (F10, the menus' mnemonics), and the Settings window's way out.
TEST_F(KeyboardWalk, MenusAndSettingsOpenAndCloseByKeys)
{
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open({QStringLiteral("--demo")});
    QQuickWindow* main = mainWindow();
    main->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    const auto opened = [&](const char* item) {
        QObject* menu = menuItem(item)->property("menu").value<QObject*>();
        return menu && menu->property("opened").toBool();
    };

    // F10 opens the menu bar's first menu, Esc closes it.
    press(main, Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened("aboutItem"); })) << "F10 opens the first menu";
    press(main, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened("aboutItem"); }));

    // Alt+H opens Help; its first item opens Quick Start.
    press(main, Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened("quickStartItem"); })) << "Alt+H opens the Help menu";
    press(main, Qt::Key_Down);
    press(main, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows("quick-start"); }));

    // Settings opens by its key and closes by Esc.
    press(main, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("settings"); }));
    QQuickWindow* settings = app->window(QStringLiteral("settings"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    press(settings, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shows("settings"); })) << "Esc closes Settings";
}

} // namespace
