/*
 * Drives the real Settings window against the real controller, with a scripted Bluetooth central
 * and update framework standing behind it. A test opens the window, then clicks or types on
 * controls found by object name, and compares the controller's values; in the other direction it
 * changes the controller, trainer or framework and reads what the controls show. openSettings()
 * has to come first, since the helpers need its window and controller. The later tests make the
 * form as tall as it gets and check that its last row can still be reached by wheel and keyboard.
 */
#include "Connections/RoadFeel/RoadFeelChannel.h"
#include "ShellRig.h"
#include "Updates/AppUpdates.h"
#include "Updates/InformationDictionary.h"
#include "Updates/UpdateConfiguration.h"
#include "Views/Information/Product.h"
#include "support/ScriptedUpdateFramework.h"

#include <QQuickItem>
#include <QWheelEvent>

namespace {

// The Settings window on the real controller, its controls found by their object names.
class SettingsWindow : public ::testing::Test, public ShellRig {
protected:
    // The scripted trainer, its advertisement and the connect call all use this one address; the
    // link could not match them up otherwise.
    static inline const QString tacxAddress = QStringLiteral("D4:00:00:00:00:01");

    void openSettings(const QStringList& arguments = {})
    {
        // Stored before open(), so that the quick-start window does not come up at launch beside
        // the one under test.
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open(arguments);
        app->openWindow(QStringLiteral("settings"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settings()));
    }

    QQuickWindow* settings() const { return app->window(QStringLiteral("settings")); }

    QQuickItem* control(const char* name) const
    {
        auto* item = settings()->findChild<QQuickItem*>(QString::fromLatin1(name));
        // Records a failure without leaving, because a fatal assertion cannot be used in a
        // function that returns a value. The caller then gets null.
        EXPECT_TRUE(item) << name;
        return item;
    }
    // A missing control gives false here, but control() has already recorded a failure, so an
    // EXPECT_FALSE on a misspelt name does not pass unnoticed. The answer includes the parents: a
    // control in a disabled or hidden group counts as disabled or hidden.
    bool enabled(const char* name) const { return control(name) && control(name)->isEnabled(); }
    bool visible(const char* name) const { return control(name) && control(name)->isVisible(); }
    QString text(const char* name) const { return control(name)->property("text").toString(); }
    // A mouse click in the middle of the control, as the player clicks it.
    void click(const char* name) const
    {
        QQuickItem* item = control(name);
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // A row scrolled out of sight cannot be clicked by a player, so the helper refuses instead
        // of sending a click that lands on nothing.
        ASSERT_TRUE(settings()->contentItem()->contains(centre)) << name << " is outside the window";
        QTest::mouseClick(settings(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Rows share the object name "slider" for this part, so the search has to start at the row,
    // not at the window.
    QQuickItem* slider(const char* row) const { return control(row)->findChild<QQuickItem*>("slider"); }

    // A key on the row's slider, as a keyboard user steps it.
    void key(const char* row, Qt::Key key)
    {
        // The window passes keys to the item with the focus, so the slider must have it before the
        // key is sent.
        slider(row)->forceActiveFocus();
        QTest::keyClick(settings(), key);
    }

    // A trainer with the given road-feel services, connected through the real trainer link.
    void connect(FakeBleCentral::Peripheral trainer)
    {
        // Follows the order of a real connection: scan, Bluetooth powered on, the trainer
        // advertised, then connect by address. A deliver() comes between the steps because each
        // builds on the results of the one before.
        TrainerConnection& link = model->trainer();
        link.scan();
        central->addPeripheral(std::move(trainer));
        central->setState(BleCentralState::poweredOn);
        central->deliver();
        central->advertise(tacxAddress);
        central->deliver();
        link.connect(tacxAddress);
        central->deliver();
        ASSERT_TRUE(link.connectedName().has_value()) << link.status().toStdString();
    }

    void attachUpdates(const QVariantMap& information)
    {
        // A second call replaces the earlier wrapper, so the window's property is set anew each
        // time. The entries in `information` decide whether updates are available.
        updates = std::make_unique<AppUpdates>(clock, framework.factory(), information);
        updates->attach(model.get());
        settings()->setProperty("updates", QVariant::fromValue(updates.get()));
    }

    static QVariantMap validUpdates()
    {
        // Starts from the compiled-in entries, which on their own count as having no feed, and
        // sets the feed address and the public key that make updates available.
        QVariantMap information = InformationDictionary::compiledIn();
        information[QLatin1String(UpdateConfiguration::feedAddressKey)] =
            QStringLiteral("https://updates.example.org/feed.json");
        information[QLatin1String(UpdateConfiguration::publicKeyKey)] =
            QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
        return information;
    }

    // Returns void so that it can use fatal assertions. These leave just this function, which is
    // why its callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void makeTheFormItsTallest();

    // Declared before `updates`, whose factory comes from it, so that it is also destroyed after
    // it.
    ScriptedUpdateFramework framework;
    std::unique_ptr<AppUpdates> updates;

public:
    ~SettingsWindow() override
    {
        // The windows hold a pointer to the update wrapper, so the engine goes first. Left to the
        // language, `updates` would be destroyed before the rig's members, as a derived class's
        // members go before its base.
        engine.reset();
        updates.reset();
    }
};

TEST_F(SettingsWindow, IdleLeavesEveryGameControlToItsOwnRule)
{
    openSettings({"--demo"});
    EXPECT_FALSE(visible("busyNote"));
    for (const char* name : {"smoothing", "sputter", "gentleEffects", "sound", "warningTime", "roadFeel"})
        EXPECT_TRUE(enabled(name)) << name;
    // Rattle off by default: the strength is drawn faded and the test cannot run.
    ASSERT_FALSE(model->roadFeel());
    EXPECT_FALSE(enabled("strength"));
    EXPECT_DOUBLE_EQ(control("strength")->opacity(), 0.55);
    EXPECT_FALSE(enabled("rattleTest"));
    EXPECT_EQ(text("trainerCaption"),
              "Requires a Tacx trainer with FE-C over Bluetooth. Not available on the NEO Bike Plus.");
    EXPECT_FALSE(visible("roadFeelIssue"));
}

TEST_F(SettingsWindow, ASessionLocksTheGameSettingsButNotSoundOrTheUpdateSwitch)
{
    openSettings({"--demo"});
    attachUpdates(validUpdates());
    model->start();
    ASSERT_NE(model->phase(), SessionPhase::idle);
    EXPECT_TRUE(visible("busyNote"));
    // Sound and the switch for automatic checks are left out of this list on purpose of the rule
    // tested below: they stay usable while a game runs.
    for (const char* name :
         {"smoothing", "sputter", "gentleEffects", "warningTime", "roadFeel", "strength", "rattleTest"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(enabled("sound"));
    EXPECT_TRUE(enabled("automaticChecks"));
    EXPECT_FALSE(enabled("checkNow")) << "the controller is busy for updates during a session";

    model->stop(false);
    // Idle need not be reached as soon as stop() returns, so the rig is run until it is, up to a
    // limit of 10.
    ASSERT_TRUE(runUntil([&] { return model->phase() == SessionPhase::idle; }, 10));
    EXPECT_FALSE(visible("busyNote"));
    EXPECT_TRUE(enabled("smoothing"));
    EXPECT_TRUE(enabled("checkNow"));
}

TEST_F(SettingsWindow, GentleEffectsDisableTheSputterAndKeepItsValue)
{
    openSettings();
    // A value set by hand, so that the check below shows it survives while its slider is disabled
    // and is there again afterwards.
    model->setSputter(0.3);
    click("gentleEffects");
    EXPECT_TRUE(model->gentleEffects());
    EXPECT_FALSE(enabled("sputter"));
    EXPECT_DOUBLE_EQ(model->sputter(), 0.3);
    click("gentleEffects");
    EXPECT_FALSE(model->gentleEffects());
    EXPECT_TRUE(enabled("sputter"));
}

TEST_F(SettingsWindow, EachControlWritesTheControllersSettingsWhichAreSaved)
{
    openSettings();
    // Set off the grid first: the key goes from 0.44 to the next grid point, 0.45, and the second
    // press takes a whole step to 0.5.
    model->setSmoothing(0.44);
    key("smoothing", Qt::Key_Right);
    EXPECT_DOUBLE_EQ(model->smoothing(), 0.45) << "stepped onto the grid";
    key("smoothing", Qt::Key_Right);
    EXPECT_DOUBLE_EQ(model->smoothing(), 0.5);
    model->setSputter(0.29);
    // The spoken text must follow a change made in the controller as well as one made with a key.
    EXPECT_EQ(control("sputter")->property("spokenValue").toString(), "29 percent");
    key("sputter", Qt::Key_Left);
    EXPECT_DOUBLE_EQ(model->sputter(), 0.25);
    EXPECT_EQ(control("sputter")->property("spokenValue").toString(), "25 percent");

    // In steps of 0.25, the next grid point below 0.6 is 0.5, which is also the lowest value.
    model->setOverloadGrace(0.6);
    key("warningTime", Qt::Key_Left);
    EXPECT_DOUBLE_EQ(model->overloadGrace(), 0.5);
    model->setOverloadGrace(2.25);
    EXPECT_EQ(text("warningCaption"), "Back off within 2.25 seconds to save the lights.");
    EXPECT_EQ(control("warningTime")->property("spokenValue").toString(), "2.25 seconds");

    click("roadFeel");
    EXPECT_TRUE(model->roadFeel());
    EXPECT_TRUE(enabled("strength"));
    EXPECT_DOUBLE_EQ(control("strength")->opacity(), 1);
    // One step up from 0.98 would pass the top, so it stops at 1.
    model->setRoadFeelStrength(0.98);
    key("strength", Qt::Key_Up);
    EXPECT_DOUBLE_EQ(model->roadFeelStrength(), 1);

    // The starting value is read, not assumed, so the test holds for either default.
    const bool sound = model->soundEnabled();
    click("sound");
    EXPECT_EQ(model->soundEnabled(), !sound);
    EXPECT_EQ(preferences.boolean(QStringLiteral("soundEnabled")), !sound);

    // The settings as stored, read back by the next controller.
    launch();
    // `model` is now the new controller. Its values were last changed in different ways, smoothing
    // and strength by key, the warning time through the setter and the rattle by a click, and all
    // of them must have been saved.
    EXPECT_DOUBLE_EQ(model->smoothing(), 0.5);
    EXPECT_DOUBLE_EQ(model->overloadGrace(), 2.25);
    EXPECT_TRUE(model->roadFeel());
    EXPECT_DOUBLE_EQ(model->roadFeelStrength(), 1);
}

TEST_F(SettingsWindow, TheTrainerDecidesTheRattleCaptionAndTheTestRunsItsTime)
{
    openSettings();
    FakeBleCentral::Peripheral both = FakeTrainers::tacx(tacxAddress, QStringLiteral("Tacx Flux"));
    // Adds the private service to a trainer that already offers FE-C, so that the caption has to
    // choose between the two.
    both.services.append({RoadFeelChannel::tacxTrainerService, {}});
    connect(both);
    ASSERT_TRUE(model->trainer().roadFeelAvailable());
    EXPECT_EQ(text("trainerCaption"), "Uses Tacx road surface simulation. Try a gentle setting first.")
        << "FE-C wins over the private service";
    EXPECT_FALSE(enabled("rattleTest")) << "the rattle is off";

    click("roadFeel");
    // The button needs both an available trainer and the rattle switched on; until the click the
    // second was missing.
    ASSERT_TRUE(enabled("rattleTest"));
    EXPECT_EQ(text("rattleTest"), "Test");
    click("rattleTest");
    // The test's length is pinned between two moments: after 0.05 + 2.3 = 2.35 it still rattles,
    // and after another 0.3, at 2.65, it has ended and the button can be used again.
    run(0.05);
    EXPECT_EQ(text("rattleTest"), "Rattling\u2026");
    EXPECT_FALSE(enabled("rattleTest"));
    run(2.3);
    EXPECT_EQ(text("rattleTest"), "Rattling\u2026");
    run(0.3);
    EXPECT_EQ(text("rattleTest"), "Test");
    EXPECT_TRUE(enabled("rattleTest"));
}

TEST_F(SettingsWindow, APrivateRoadFeelTrainerGetsItsOwnCaption)
{
    openSettings();
    // A power trainer that has the private service but not FE-C, so switching the rattle on below
    // still leaves the test unavailable.
    FakeBleCentral::Peripheral neo = FakeTrainers::powerTrainer(tacxAddress, QStringLiteral("NEO Bike"));
    neo.services.append({RoadFeelChannel::tacxTrainerService, {}});
    connect(neo);
    EXPECT_EQ(text("trainerCaption"),
              "Your bike uses Garmin's private Road Feel protocol, which this app does not support.");
    click("roadFeel");
    EXPECT_FALSE(enabled("rattleTest"));
}

TEST_F(SettingsWindow, UpdateRowsFollowTheWrapper)
{
    openSettings();
    // The rows pass through three states: no wrapper, a wrapper without a feed, which explains
    // itself with a message, and a wrapper with a feed, which enables both.
    EXPECT_FALSE(enabled("automaticChecks")) << "no wrapper yet";
    EXPECT_FALSE(enabled("checkNow"));

    attachUpdates(InformationDictionary::compiledIn());
    EXPECT_FALSE(enabled("automaticChecks")) << "a development build has no feed";
    EXPECT_FALSE(enabled("checkNow"));
    EXPECT_TRUE(visible("updateMessage"));
    EXPECT_EQ(text("updateMessage"), AppUpdates::unavailableText);

    attachUpdates(validUpdates());
    EXPECT_TRUE(enabled("automaticChecks"));
    EXPECT_TRUE(control("automaticChecks")->property("checked").toBool());
    EXPECT_FALSE(visible("updateMessage"));
    click("automaticChecks");
    EXPECT_FALSE(framework.controller->updater().automaticallyChecksForUpdates());
    EXPECT_FALSE(control("automaticChecks")->property("checked").toBool());
    // Changed from the framework's side this time. The box has to show the framework's value, not
    // remember its own last click.
    framework.controller->scripted().changeAutomaticChecks(true);
    EXPECT_TRUE(control("automaticChecks")->property("checked").toBool()) << "the framework's value comes back";

    // Emptied so that the entry found below must come from this click.
    framework.log.clear();
    click("checkNow");
    EXPECT_TRUE(framework.log.contains("checkForUpdates"));
    // When the framework cannot check, the switch is disabled together with the button.
    framework.controller->scripted().changeCanCheck(false);
    EXPECT_FALSE(enabled("checkNow"));
    EXPECT_FALSE(enabled("automaticChecks"));
}

TEST_F(SettingsWindow, AboutAndCreditsAlwaysOpensTheAboutPage)
{
    openSettings();
    // Another tab is chosen first, so the button has to change it and cannot pass on a tab that
    // was already right.
    app->information().setTab(InformationTab::privacy);
    EXPECT_EQ(text("versionLine"), "Glowmill \u00b7 " + Product::version());
    click("aboutCredits");
    EXPECT_EQ(app->information().tab(), InformationTab::about);
    EXPECT_TRUE(shows("about"));
}

// The tallest the form gets: a session under way (its note on top), a development build (the update
// message) and a road-feel issue.
void SettingsWindow::makeTheFormItsTallest()
{
    openSettings({"--demo"});
    FakeBleCentral::Peripheral tacx = FakeTrainers::tacx(tacxAddress, QStringLiteral("Tacx Flux"));
    connect(tacx);
    // Set after connecting, so that the failing reply meets the rattle's write. That failure is
    // what brings up the road-feel issue.
    central->setWriteReply(FakeBleCentral::WriteReply::fail, "Write not permitted");
    model->trainer().setRattle(RattleLevel::warning, 0.5);
    ASSERT_TRUE(runUntil([&] { return model->trainer().roadFeelIssue().has_value(); }, 10));
    // The compiled-in entries have no feed, which makes the update message appear.
    attachUpdates(InformationDictionary::compiledIn());
    model->start();
    ASSERT_NE(model->phase(), SessionPhase::idle);
    for (const char* name : {"busyNote", "roadFeelIssue", "updateMessage"})
        ASSERT_TRUE(visible(name)) << name;
    // Lets pending layout work finish, so that positions measured by the callers are those of the
    // full form.
    QCoreApplication::processEvents();
}

// At its tallest, the form's last row is still in the window, or scrolls into it.
TEST_F(SettingsWindow, TheLastRowCanBeReachedWhenTheFormIsAtItsTallest)
{
    ASSERT_NO_FATAL_FAILURE(makeTheFormItsTallest());

    QQuickItem* last = control("aboutCredits");
    // A function, not a value, because the position changes with every turn of the wheel.
    const auto bottom = [&] { return last->mapToScene(QPointF(0, last->height())).y(); };
    // The wheel, as the player turns it over the form.
    for (int turn = 0; turn < 10 && bottom() > settings()->height(); ++turn) {
        const QPointF centre(settings()->width() / 2, settings()->height() / 2);
        // An angle of -120 is one notch of a common mouse wheel, turned towards the player. The
        // loop allows ten of them and sends none if the row is already in sight.
        QWheelEvent wheel(centre, settings()->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(settings(), &wheel);
        // Gives the view time to move before the position is read again.
        QTest::qWait(20);
    }
    EXPECT_LE(bottom(), settings()->height()) << "\"About & credits\" ends below the window";
    click("aboutCredits");
    EXPECT_TRUE(shows("about"));
}

// The button shows one "&" (Qt's label takes "&&" for it) and is read with one.
TEST_F(SettingsWindow, AboutAndCreditsReadsAsItShows)
{
    openSettings();
    const QList<ReadElement> read = readAloud(settings());
    // Role and name must both match, so the same text on a plain label would not do.
    EXPECT_TRUE(read.contains(ReadElement{QAccessible::Button, QStringLiteral("About & credits")}));
    for (const ReadElement& element : read)
        EXPECT_FALSE(element.name.contains("&&")) << element.name.toStdString();
}

// The keyboard's place is always in sight: each control that Tab or Shift+Tab reaches lies inside the
// window as it takes the focus, the last one too.
TEST_F(SettingsWindow, TheFocusedControlIsAlwaysInTheWindowWhenTheFormIsAtItsTallest)
{
    ASSERT_NO_FATAL_FAILURE(makeTheFormItsTallest());
    QQuickWindow* window = settings();
    window->requestActivate();
    // Keyboard focus needs an active window, and activation is up to the window system, so the
    // test has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QRectF view(0, 0, window->width(), window->height());
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(item->boundingRect()); };
    QQuickItem* last = control("aboutCredits");
    // Makes sure the walk proves something: if the last row were in sight from the start, the
    // focus could reach it without scrolling.
    ASSERT_FALSE(view.contains(sceneRect(last))) << "the form no longer needs to scroll at its tallest";

    const auto walk = [&](Qt::KeyboardModifiers modifiers, QQuickItem* target) {
        QStringList reached;
        // The limit of 30 ends the walk when the target is not in the tab order, where the focus
        // would otherwise go round for ever.
        for (int i = 0; i < 30 && window->activeFocusItem() != target; ++i) {
            QTest::keyClick(window, Qt::Key_Tab, modifiers);
            // Lets the form scroll to the new focus before its position is compared with the
            // window.
            QCoreApplication::processEvents();
            QQuickItem* focused = window->activeFocusItem();
            ASSERT_TRUE(focused);
            reached.append(focused->objectName());
            EXPECT_TRUE(view.contains(sceneRect(focused)))
                << focused->objectName().toStdString() << " has the focus outside the window, at "
                << sceneRect(focused).y() << " to " << sceneRect(focused).bottom();
        }
        ASSERT_EQ(window->activeFocusItem(), target) << "reached " << reached.join(' ').toStdString();
    };
    walk(Qt::NoModifier, last);
    // Sound stays enabled during a session, so it can take the focus. Walking back to it and down
    // again checks that the form follows the focus upwards as well as downwards.
    walk(Qt::ShiftModifier, control("sound"));
    walk(Qt::NoModifier, last);
    // click() refuses a point outside the window, so this also confirms that the walk has left the
    // row in sight.
    click("aboutCredits");
    EXPECT_TRUE(shows("about"));
}

} // namespace
