/*
 * Launches the whole app through ShellRig and checks which windows appear, when Quick Start is
 * offered, and which page the help commands open. Tests that are not about the offer set the
 * hideQuickStartOnLaunch preference before open(), because it is read at launch. Windows are
 * looked up by their identifiers and menu items by their object names, so those strings have to
 * match the QML.
 */
#include "ShellRig.h"

namespace {

class FirstAppearance : public ::testing::Test, public ShellRig {};

TEST_F(FirstAppearance, OffersQuickStartOncePerLaunch)
{
    open();
    // The offer is recorded as soon as open() returns, but the window may take some turns of the
    // event loop to show, hence the wait.
    EXPECT_TRUE(app->quickStart().offeredThisLaunch());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("quick-start"); }));
    EXPECT_EQ(app->delegate().model(), model.get()) << "the quit gate now waits for the controller";

    app->window(QStringLiteral("quick-start"))->close();
    mainWindow()->hide();
    mainWindow()->show();
    // Runs pending events first, so that an offer queued by showing the window again would be
    // caught by the check below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shows("quick-start")) << "not offered again in this launch";
}

TEST_F(FirstAppearance, HiddenByThePreferenceButStillInTheHelpMenu)
{
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->quickStart().offeredThisLaunch());
    EXPECT_TRUE(app->quickStart().dontShowAgain());
    EXPECT_FALSE(shows("quick-start"));

    // Emits the item's own signal, which takes the same path as a click without opening the menu.
    QMetaObject::invokeMethod(menuItem("quickStartItem"), "triggered");
    EXPECT_TRUE(shows("quick-start"));
}

TEST_F(FirstAppearance, ChoiceIsStoredAtOnceAndReadAtTheNextLaunch)
{
    open();
    app->quickStart().setDontShowAgain(true);
    EXPECT_EQ(preferences.boolean(QStringLiteral("hideQuickStartOnLaunch")), true);
    // Ends the first launch, engine before app. The preferences belong to the rig and outlive
    // both, so the second open() reads what the first one stored.
    engine.reset();
    app.reset();

    open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shows("quick-start"));
    app->quickStart().setDontShowAgain(false);
    EXPECT_EQ(preferences.boolean(QStringLiteral("hideQuickStartOnLaunch")), false);
}

TEST_F(FirstAppearance, WindowsOpenByTheirIdentifiersWithTheirTitlesAndSizes)
{
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open();
    struct WindowCase {
        const char* identifier;
        const char* title;
        QSize size;
    };
    const WindowCase cases[] = {
        {"main", "Glowmill", {1100, 820}},
        {"about", "About Glowmill", {620, 640}},
        {"quick-start", "Quick Start", {780, 0}}, // as tall as its content
        {"settings", "Settings", {560, 700}},
    };
    for (const WindowCase& c : cases) {
        app->openWindow(QString::fromLatin1(c.identifier));
        QQuickWindow* window = app->window(QString::fromLatin1(c.identifier));
        ASSERT_TRUE(window) << c.identifier;
        EXPECT_TRUE(window->isVisible()) << c.identifier;
        EXPECT_EQ(window->title(), QString::fromLatin1(c.title)) << c.identifier;
        EXPECT_EQ(window->width(), c.size.width()) << c.identifier;
        // A height of 0 in the table means the height is not checked, as for Quick Start.
        if (c.size.height() > 0) {
            EXPECT_EQ(window->height(), c.size.height()) << c.identifier;
        }
    }
    EXPECT_EQ(mainWindow()->minimumSize(), QSize(900, 680));

    // Opening one again brings the same window forward; closing one of the others leaves the program
    // running.
    QSignalSpy terminated(app.get(), &GlowmillApp::terminate);
    app->openWindow(QStringLiteral("about"));
    // Still one root object: asking for an open window must not load the QML a second time.
    EXPECT_EQ(engine->rootObjects().size(), 1);
    app->window(QStringLiteral("about"))->close();
    app->window(QStringLiteral("settings"))->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->delegate().finishingQuit());
    EXPECT_TRUE(terminated.isEmpty());
}

TEST_F(FirstAppearance, HelpCommandsOpenTheInformationWindowOnTheirPage)
{
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open();
    struct PageCase {
        const char* item;
        InformationTab tab;
    };
    const PageCase cases[] = {
        {"helpItem", InformationTab::help},
        {"licensesItem", InformationTab::licenses},
        {"aboutItem", InformationTab::about},
    };
    for (const PageCase& c : cases) {
        // Hidden before each command, so that a window left open by the previous round cannot make
        // shows() pass.
        app->window(QStringLiteral("about"))->hide();
        QMetaObject::invokeMethod(menuItem(c.item), "triggered");
        EXPECT_EQ(app->information().tab(), c.tab) << c.item;
        EXPECT_TRUE(shows("about")) << c.item;
    }
}

} // namespace
