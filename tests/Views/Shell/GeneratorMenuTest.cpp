/*
 * Checks that the Generator menu and its keys agree with the controller. One table brings the app
 * into a session phase and compares the text and enabled state of each command, both on the
 * command itself and on its menu item. The key tests then send real key events to the main window
 * and watch the phase change. The last group does the same on the session that RealSessionShell
 * sets up and compares what is written to the lamp. Virtual time moves only when a test calls for
 * it, so phases that end by themselves need run(), runUntil() or settle().
 */
#include "RealSessionShell.h"
#include "ShellRig.h"
#include "Views/Shell/MenuShortcuts.h"

#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <ostream>

// A statically linked QML plugin has to be imported in the program that uses it; otherwise the
// linker may drop its registration and the engine cannot find the module.
Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

namespace {

// What the Generator menu shows for one command.
struct Shown {
    // The text without its mnemonic mark; the test strips the mark from the menu item before
    // comparing.
    QString text;
    bool enabled;
};

// The rows fill this struct by position, so the order of the six commands here must match the
// order in the table.
struct MenuCase {
    const char* name;
    QStringList arguments;
    std::function<void(ShellRig&)> reach; // from the launch to the state under test
    SessionPhase phase;
    Shown start, pause, stopRestore, stopLightsOn, plugItIn, demo;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// MenuCase.
void PrintTo(const MenuCase& c, std::ostream* out)
{
    *out << c.name;
}

// Needs a launch with "--demo", where the controller can start; the phase is then countdown.
void startDemoRound(ShellRig& rig)
{
    rig.model->start();
}

// Across the rows two texts change: Pause becomes Resume while paused, and Try Demo becomes Leave
// Demo once the demo is on. Plug It In and the demo command are enabled in the idle rows alone,
// the two stops in the others.
const MenuCase menuCases[] = {
    {"NothingPluggedIn",
     {},
     [](ShellRig&) {},
     SessionPhase::idle,
     {"Start", false},
     {"Pause", false},
     {"Stop & restore lights", false},
     {"Stop & lights on", false},
     {"Plug It In\u2026", true},
     {"Try Demo", true}},
    {"DemoReady",
     {"--demo"},
     [](ShellRig&) {},
     SessionPhase::idle,
     {"Start", true},
     {"Pause", false},
     {"Stop & restore lights", false},
     {"Stop & lights on", false},
     {"Plug It In\u2026", true},
     {"Leave Demo", true}},
    {"Countdown",
     {"--demo"},
     startDemoRound,
     SessionPhase::countdown,
     {"Start", false},
     {"Pause", true},
     {"Stop & restore lights", true},
     {"Stop & lights on", true},
     {"Plug It In\u2026", false},
     {"Leave Demo", false}},
    {"Running",
     {"--demo"},
     [](ShellRig& rig) {
         startDemoRound(rig);
         // Half a second past the countdown, so the phase has surely moved on to running and does
         // not sit on the boundary.
         rig.run(AppModel::countdownSeconds + 0.5);
     },
     SessionPhase::running,
     {"Start", false},
     {"Pause", true},
     {"Stop & restore lights", true},
     {"Stop & lights on", true},
     {"Plug It In\u2026", false},
     {"Leave Demo", false}},
    {"PausedReadsResume",
     {"--demo"},
     [](ShellRig& rig) {
         startDemoRound(rig);
         rig.run(AppModel::countdownSeconds + 0.5);
         rig.model->pause();
     },
     SessionPhase::paused,
     {"Start", false},
     {"Resume", true},
     {"Stop & restore lights", true},
     {"Stop & lights on", true},
     {"Plug It In\u2026", false},
     {"Leave Demo", false}},
    {"ResultKeepsPauseDisabled",
     {"--demo"},
     [](ShellRig& rig) {
         // The mode is chosen before the start. Nothing stops this round: it has to reach its
         // result by itself, within the limit of 600. A failed ASSERT leaves only this lambda, and
         // the phase check in the test then stops the case.
         rig.model->setModeText(QStringLiteral("challenge"));
         startDemoRound(rig);
         ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase() == SessionPhase::result; }, 600));
     },
     SessionPhase::result,
     {"Start", false},
     {"Pause", false},
     {"Stop & restore lights", true},
     {"Stop & lights on", true},
     {"Plug It In\u2026", false},
     {"Leave Demo", false}},
};

class GeneratorMenu : public ::testing::TestWithParam<MenuCase>, public ShellRig {};

TEST_P(GeneratorMenu, FollowsTheController)
{
    const MenuCase& c = GetParam();
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open(c.arguments);
    c.reach(*this);
    // Makes sure the case got to its phase; otherwise the comparisons below would describe some
    // other state.
    ASSERT_EQ(model->phase(), c.phase);
    // Lets queued updates reach the commands and the menu before they are read.
    QCoreApplication::processEvents();

    // The name finds the command, and with "Item" added its menu item: "start" and "startItem".
    const std::pair<const char*, Shown> expected[] = {
        {"start", c.start},       {"pause", c.pause}, {"stopRestore", c.stopRestore}, {"stopLightsOn", c.stopLightsOn},
        {"plugItIn", c.plugItIn}, {"demo", c.demo},
    };
    for (const auto& [name, shown] : expected) {
        QObject* action = command(name);
        ASSERT_TRUE(action) << name;
        EXPECT_EQ(action->property("text").toString(), shown.text) << name;
        EXPECT_EQ(action->property("enabled").toBool(), shown.enabled) << name;
        // The menu's own item shows the command's text, as it changes (with its mnemonic's mark).
        QObject* item = menuItem((std::string(name) + "Item").c_str());
        ASSERT_TRUE(item) << name;
        EXPECT_EQ(MenuShortcuts::withoutMnemonic(item->property("text").toString()), shown.text) << name;
        EXPECT_EQ(item->property("enabled").toBool(), shown.enabled) << name;
    }
}

// The case names are used unchanged as test names, so a new row needs a unique name of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(States, GeneratorMenu, ::testing::ValuesIn(menuCases),
                         [](const auto& info) { return std::string(info.param.name); });

class GeneratorKeys : public ::testing::Test, public ShellRig {
protected:
    void SetUp() override
    {
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open({QStringLiteral("--demo")});
        // Shortcuts work in the active window only, so the keys are not sent before activation has
        // been confirmed. If it fails, GoogleTest skips the test body.
        mainWindow()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
    }

    // Ctrl is the default because most commands use it alone; passing modifiers replaces it, so
    // Ctrl has to be named again.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(mainWindow(), key, modifiers);
        QCoreApplication::processEvents();
    }
};

TEST_F(GeneratorKeys, MenuShowsTheTextOfTheKeysThatTriggerIt)
{
    // Stop & restore has two key sequences, shown joined by a comma, and the demo command has
    // none, so its text is empty.
    const std::pair<const char*, QString> shown[] = {
        {"startItem", QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)},
        {"pauseItem", QKeySequence(Qt::CTRL | Qt::Key_P).toString(QKeySequence::NativeText)},
        {"stopRestoreItem", QKeySequence(Qt::CTRL | Qt::Key_Escape).toString(QKeySequence::NativeText) + ", " +
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S).toString(QKeySequence::NativeText)},
        {"stopLightsOnItem", QKeySequence(Qt::CTRL | Qt::Key_Period).toString(QKeySequence::NativeText)},
        {"plugItInItem", QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText)},
        {"demoItem", QString()},
    };
    for (const auto& [name, text] : shown) {
        QObject* item = menuItem(name);
        ASSERT_TRUE(item) << name;
        EXPECT_EQ(item->property("shortcutText").toString(), text) << name;
    }
    // The table above builds its texts with QKeySequence, so it would accept whatever names Qt
    // gives the keys. These two checks fix the actual wording.
    EXPECT_EQ(menuItem("startItem")->property("shortcutText").toString(), QStringLiteral("Ctrl+Return"));
    EXPECT_EQ(menuItem("stopRestoreItem")->property("shortcutText").toString(),
              QStringLiteral("Ctrl+Esc, Ctrl+Shift+S"));
}

// One continuous session, where each key depends on the phase the previous one left. Pausing in
// the countdown resumes to the countdown, not to running.
TEST_F(GeneratorKeys, EachKeyRunsItsCommand)
{
    press(Qt::Key_K); // Plug It In: the setup screen with the first item not ready (all are, in the demo)
    EXPECT_EQ(model->screen(), Screen::setup);
    EXPECT_EQ(model->setupFocus(), SetupItem::bike);

    press(Qt::Key_Return);
    EXPECT_EQ(model->phase(), SessionPhase::countdown);
    press(Qt::Key_K);
    EXPECT_EQ(model->phase(), SessionPhase::countdown) << "a disabled command's key does nothing";
    press(Qt::Key_P);
    EXPECT_EQ(model->phase(), SessionPhase::paused);
    press(Qt::Key_P);
    EXPECT_EQ(model->phase(), SessionPhase::countdown) << "the same key resumes";

    press(Qt::Key_Escape);
    // Stopping takes virtual time, so the test waits for idle before it sends the key again and
    // expects no effect.
    ASSERT_TRUE(runUntil([&] { return model->phase() == SessionPhase::idle; }));
    press(Qt::Key_Escape);
    EXPECT_EQ(model->phase(), SessionPhase::idle);
}

TEST_F(GeneratorKeys, BothStopKeysReachTheirCommands)
{
    struct KeyCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const KeyCase cases[] = {
        {"Ctrl+Esc", Qt::Key_Escape, Qt::ControlModifier},
        {"Ctrl+Shift+S, where the desktop takes Ctrl+Esc", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+. (lights on)", Qt::Key_Period, Qt::ControlModifier},
    };
    // Each round starts and ends in idle, since Ctrl+Return starts nothing in another phase. The
    // phase must leave countdown right after the key, which shows that the key and not the passing
    // time ended it.
    for (const KeyCase& c : cases) {
        press(Qt::Key_Return);
        ASSERT_EQ(model->phase(), SessionPhase::countdown) << c.name;
        press(c.key, c.modifiers);
        EXPECT_NE(model->phase(), SessionPhase::countdown) << c.name;
        ASSERT_TRUE(runUntil([&] { return model->phase() == SessionPhase::idle; })) << c.name;
    }
}

TEST_F(GeneratorKeys, StartKeyDoesNothingWhileTheControllerRefuses)
{
    // Leaving the demo takes away what made a start possible; the assertion confirms this before
    // the keys are tried.
    model->setDemo(false);
    ASSERT_FALSE(model->canStart());
    press(Qt::Key_Return);
    EXPECT_EQ(model->phase(), SessionPhase::idle);
    press(Qt::Key_P);
    EXPECT_EQ(model->phase(), SessionPhase::idle);
}

// Each stop key on a real session: the lamps get their own state back, or are switched on.
struct StopKeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Chooses the expected write: the fixed "on" body, or the lamp's own recorded state.
    bool lightsOn;
};

void PrintTo(const StopKeyCase& c, std::ostream* out)
{
    *out << c.name;
}

// RealSessionShell already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring a second one.
class StopKeys : public RealSessionShell, public ::testing::WithParamInterface<StopKeyCase> {};

TEST_P(StopKeys, PutTheLampsBackOrSwitchThemOn)
{
    const StopKeyCase& c = GetParam();
    ASSERT_TRUE(model->recovery());
    // A copy taken before the key press, because the comparison at the end must not depend on what
    // stopping does to the model's record.
    const RecoveryRecord record = *model->recovery();
    ASSERT_EQ(record.lights.size(), 1);

    QTest::keyClick(mainWindow(), c.key, c.modifiers);
    // Read before settle() lets the session finish, while the stop is still under way.
    EXPECT_EQ(model->phase(), SessionPhase::stopping);
    ASSERT_TRUE(settle([&] { return model->phase() == SessionPhase::idle; }));

    const QList<QJsonObject> writes = lampWrites();
    // One recorded lamp must give exactly one write, so a stop that restored the lamp and also
    // switched it on would fail.
    ASSERT_EQ(writes.size(), 1);
    const QJsonObject switchedOn{{"on", QJsonObject{{"on", true}}}, {"dimming", QJsonObject{{"brightness", 70}}}};
    EXPECT_EQ(writes[0], c.lightsOn ? switchedOn : record.lights[0].restoration());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StopKeys,
    ::testing::Values(StopKeyCase{"CtrlEscapeRestores", Qt::Key_Escape, Qt::ControlModifier, false},
                      StopKeyCase{"CtrlShiftSRestores", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, false},
                      StopKeyCase{"CtrlPeriodSwitchesOn", Qt::Key_Period, Qt::ControlModifier, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
