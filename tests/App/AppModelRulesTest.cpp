/*
 * Runs AppModel on virtual time through the rig and checks what it shows and permits: preview
 * brightness, freshness of power, the blocker shown before a start, readiness, the demo switch and
 * the storing of settings. A test first fills in the rig's preferences, saved Bridge or recovery
 * file, then launches, since the rig hands these to the model at launch. From there it acts
 * through setters, trainer events or `run()`, and reads back getters and signal counts. Launching
 * again destroys the earlier model but keeps the preferences and data folder, so references to the
 * old model must not be used afterwards.
 */
#include "AppModelRig.h"

namespace {

class AppModelRules : public ::testing::Test, public AppModelRig {
protected:
    // A Bridge whose resources are the demo's three-lamp area, so real readiness can be reached.
    AppModel& launchWithBridge(const QStringList& arguments = {})
    {
        // Set before the launch because the scripted reconnect returns whatever this holds when it
        // runs. It stays set for later launches in the same test.
        savedConnection = bridgeWith(clock, Demo::inventory(3));
        return launch(arguments);
    }
};

// --- preview brightness

struct PreviewCase {
    // Becomes the suffix of the generated test name, so it must be unique and made of letters and
    // digits.
    const char* name;
    GeneratorMode mode;
    double fullWatts;
    double watts;
    double expected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const PreviewCase& c, std::ostream* out)
{
    *out << c.name;
}

class PreviewBrightness : public ::testing::TestWithParam<PreviewCase>, public AppModelRig {};

TEST_P(PreviewBrightness, FollowsTheWattsOfTheChosenGame)
{
    const PreviewCase& c = GetParam();
    AppModel& m = launch({"--demo"});
    GeneratorSettings s;
    s.mode = c.mode;
    s.fullWatts = c.fullWatts;
    // No smoothing, so the watts equal the demo value exactly and the brightness can be compared
    // with a computed number.
    s.smoothing = 0;
    m.setSettings(s);
    m.setDemoWatts(c.watts);
    // Spans several of the controller's 0.04 s ticks, so the new demo watts have arrived before
    // they are read.
    run(0.2);
    ASSERT_EQ(m.watts(), c.watts);
    EXPECT_DOUBLE_EQ(m.previewBrightness(), c.expected);
    EXPECT_DOUBLE_EQ(m.displayBrightness(), c.expected);
}

// The free game expects watts / fullWatts capped at 1: 100 / 200 = 0.5, and 300 / 200 becomes 1.
// The challenge cases fit a band of 120 to 180 W: below it 0.7 * 60 / 120 = 0.35, inside it 0.7 +
// 0.3 * (150 - 120) / (180 - 120) = 0.85. The band comes from the default GeneratorSettings, so
// changing those defaults changes these results.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewBrightness,
                         ::testing::Values(PreviewCase{"freeHalf", GeneratorMode::free, 200, 100, 0.5},
                                           PreviewCase{"freeCapped", GeneratorMode::free, 200, 300, 1},
                                           PreviewCase{"belowTheBand", GeneratorMode::challenge, 200, 60, 0.35},
                                           PreviewCase{"atTheLowerEdge", GeneratorMode::challenge, 200, 120, 0.7},
                                           PreviewCase{"insideTheBand", GeneratorMode::challenge, 200, 150, 0.85},
                                           PreviewCase{"atTheUpperEdge", GeneratorMode::challenge, 200, 180, 1},
                                           PreviewCase{"aboveTheBand", GeneratorMode::challenge, 200, 200, 1},
                                           // Invalid settings would divide by zero: the preview stays dark instead.
                                           PreviewCase{"zeroFullWatts", GeneratorMode::free, 0, 100, 0},
                                           PreviewCase{"negativeFullWatts", GeneratorMode::free, -50, 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A lower edge of 0 W makes the challenge settings invalid: the preview is dark and the start is
// blocked. The blocker carries no setup item, as the remedy lies in the settings and not in the
// bike, Bridge or lamps.
TEST_F(AppModelRules, PreviewIsZeroForABandThatIsNoBand)
{
    AppModel& m = launch({"--demo"});
    GeneratorSettings s;
    s.mode = GeneratorMode::challenge;
    s.lowerWatts = 0;
    s.smoothing = 0;
    m.setSettings(s);
    run(0.2);
    EXPECT_EQ(m.previewBrightness(), 0);
    EXPECT_FALSE(m.canStart());
    ASSERT_TRUE(m.blocker());
    EXPECT_EQ(m.blocker()->text, "Fix your watt range");
    EXPECT_FALSE(m.blocker()->item);
}

// --- fresh power, the stale-watts drop and the reading filter

TEST_F(AppModelRules, FreshPowerEndsThreeSecondsAfterTheLastReadingAndNotifiesFromTheTick)
{
    AppModel& m = launchWithBridge();
    connectTrainer();
    // Moves to an absolute time. 1000.5 and 1003.5 are exact in binary, so the reading's age below
    // is exactly 3.0 s, with no rounding at the limit.
    clock.advance(1000.5 - clock.now());
    pedal(150);
    EXPECT_TRUE(m.freshPower());
    EXPECT_TRUE(m.canStart());
    EXPECT_FALSE(m.blocker());

    // The spies start after the first reading, so they count only the changes caused by power
    // going stale.
    QSignalSpy fresh(&m, &AppModel::freshPowerChanged);
    QSignalSpy startable(&m, &AppModel::canStartChanged);
    QSignalSpy blocked(&m, &AppModel::blockerChanged);
    clock.advance(1003.4 - clock.now());
    EXPECT_TRUE(m.freshPower()) << "2.9 s old";
    // The limit is exclusive: a reading 2.9 s old is fresh, one of 3.0 s is not. The getter
    // already says so here, before the tick run below.
    clock.advance(1003.5 - clock.now());
    EXPECT_FALSE(m.freshPower()) << "3.0 s old";
    run(0.04);
    EXPECT_EQ(fresh.count(), 1);
    EXPECT_EQ(startable.count(), 1);
    EXPECT_EQ(blocked.count(), 1);
    EXPECT_FALSE(m.canStart());
    ASSERT_TRUE(m.blocker());
    EXPECT_EQ(m.blocker()->text, "Pedal to wake your bike");
}

TEST_F(AppModelRules, IdleWattsDropOnceAfterThreeSecondsWithoutAReading)
{
    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    ASSERT_EQ(m.watts(), 150);
    QList<double> seen;
    QObject::connect(&m, &AppModel::wattsChanged, [&] { seen.append(m.watts()); });
    // Exactly 3.0 s still keeps the watts; the drop shows within the next 0.1 s. The later five
    // seconds prove that the zero is signalled once and not on each tick.
    run(3.0);
    EXPECT_TRUE(seen.isEmpty());
    run(0.1);
    EXPECT_EQ(seen, QList<double>{0});
    run(5);
    EXPECT_EQ(seen, QList<double>{0});
}

TEST_F(AppModelRules, ReadingsThreeSecondsApartKeepTheFilterAndLongerGapsResetIt)
{
    AppModel& m = launch();
    GeneratorSettings s;
    s.smoothing = 10; // slow, so a kept filter shows
    m.setSettings(s);
    connectTrainer();
    clock.advance(1000.5 - clock.now());
    pedal(100);
    clock.advance(1003.5 - clock.now());
    pedal(300);
    EXPECT_GT(m.watts(), 100);
    EXPECT_LT(m.watts(), 200) << "the gap of exactly 3.0 s kept the filter";

    // The last reading came at 1003.5, so the gap is 3.02 s. With smoothing still at 10, exactly
    // 300 W can only come from a filter that started afresh.
    clock.advance(1006.52 - clock.now());
    pedal(300);
    EXPECT_EQ(m.watts(), 300) << "after 3.02 s the filter starts again";
}

TEST_F(AppModelRules, TrainerLossDropsTheWattsOutsideTheDemoOnly)
{
    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    central->drop(kickr, QStringLiteral("gone"));
    central->deliver();
    EXPECT_EQ(m.watts(), 0);
    EXPECT_FALSE(m.bikeReady());

    model.reset();
    AppModel& demo = launch({"--demo"});
    demo.setDemoWatts(150);
    run(1);
    const double before = demo.watts();
    demo.start();
    // Longer than the 3 s after which a real trainer's watts drop, so the unchanged value also
    // shows that demo watts do not go stale.
    run(4);
    demo.receive(20); // trainer readings are ignored in the demo
    EXPECT_EQ(demo.watts(), before);
}

// --- blocker, readiness and the switches

TEST_F(AppModelRules, BlockerNamesTheFirstThingMissingInOrder)
{
    // Both helpers turn a missing blocker or item into "none", so a failure prints readable text
    // and no empty optional is dereferenced.
    const auto text = [](const AppModel& m) { return m.blocker() ? m.blocker()->text : QStringLiteral("none"); };
    const auto item = [](const AppModel& m) {
        return m.blocker() && m.blocker()->item ? setupItemText(*m.blocker()->item) : QStringLiteral("none");
    };

    {
        writeRecovery(RecoveryRecord{"001788fffe123456", QString::fromLatin1(Demo::areaID), std::nullopt, {}}.toJson());
        AppModel& m = launch();
        EXPECT_EQ(text(m), "Restore your lights first");
        EXPECT_EQ(item(m), "none");
        m.setDemo(true);
        EXPECT_EQ(text(m), "none") << "a pending record does not block the demo";
        EXPECT_TRUE(m.canStart());
        model.reset();
        // The data folder is shared by every launch in this test, so a record left here would
        // block the next blocks too.
        QFile::remove(recoveryPath());
    }
    {
        // Must be set before the launch, as the scripted loader checks it when called and then
        // waits. It is cleared afterwards so that the next block's reconnect can finish.
        holdSavedLoad = true;
        AppModel& m = launch();
        EXPECT_TRUE(m.reconnectingHue());
        EXPECT_TRUE(m.hueBusy());
        EXPECT_EQ(text(m), "Connecting to your Hue Bridge…");
        EXPECT_EQ(item(m), "bridge");
        EXPECT_TRUE(m.canChangeDemo()) << "only the automatic reconnect is busy";
        EXPECT_TRUE(m.busyForUpdates());
        model.reset();
        holdSavedLoad = false;
    }
    {
        AppModel& m = launch();
        // With neither bike nor Bridge the bike is named first; the Bridge is named only once the
        // trainer streams.
        EXPECT_EQ(text(m), "Plug in your bike");
        EXPECT_EQ(item(m), "bike");
        EXPECT_FALSE(m.busyForUpdates());
        connectTrainer();
        EXPECT_EQ(text(m), "Plug in your Hue Bridge");
        EXPECT_EQ(item(m), "bridge");
        model.reset();
    }
    {
        // A remembered trainer that is not connected changes the bike's text from plugging in to
        // waking it by name. These preferences outlast the block.
        preferences.setString("trainerID", kickr);
        preferences.setString("trainerName", "KICKR");
        AppModel& m = launchWithBridge();
        EXPECT_EQ(text(m), "Pedal to wake KICKR");
        EXPECT_EQ(item(m), "bike");
        EXPECT_TRUE(m.hueConnected());
        EXPECT_TRUE(m.isReady(SetupItem::bridge));
        EXPECT_TRUE(m.isReady(SetupItem::lamps)) << "the first area with all its lamps was chosen";
        EXPECT_EQ(m.selectedLights(), Demo::lampIDs(3));
        model.reset();
    }
    {
        AppModel& m = launch({"--demo"});
        QSignalSpy readiness(&m, &AppModel::readinessChanged);
        for (const QString& lamp : Demo::lampIDs(3))
            m.toggleLight(lamp);
        EXPECT_EQ(text(m), "Pick your lamps");
        EXPECT_EQ(item(m), "lamps");
        EXPECT_FALSE(m.isReady(SetupItem::lamps));
        // Three toggles give one signal, because it follows a change of readiness and not each
        // lamp.
        EXPECT_EQ(readiness.count(), 1);
    }
}

TEST_F(AppModelRules, CanStartNeedsIdleValidSettingsReadinessFreshPowerAndNoRecordOutsideTheDemo)
{
    AppModel& m = launch({"--demo"});
    EXPECT_TRUE(m.canStart());
    m.start();
    EXPECT_FALSE(m.canStart()) << "not idle";
    m.stop();
    EXPECT_TRUE(m.canStart());

    GeneratorSettings broken = m.settings();
    broken.sputter = 2;
    m.setSettings(broken);
    EXPECT_FALSE(m.canStart());
    const SessionPhase before = m.phase();
    // The earlier session may have left entries, so the count is compared with itself: an
    // unchanged one shows that the refused start began no new activity.
    const int begun = int(activity.reasons.size());
    m.start();
    EXPECT_EQ(m.phase(), before);
    EXPECT_EQ(activity.reasons.size(), begun);
}

TEST_F(AppModelRules, RattleTestDrivesTheStrongestLevelForTwoAndAHalfSeconds)
{
    AppModel& m = launch({"--demo"});
    QSignalSpy busy(&m, &AppModel::busyForUpdatesChanged);
    m.startRattleTest();
    EXPECT_TRUE(m.busyForUpdates());
    run(0.04);
    EXPECT_EQ(m.rattle(), RattleLevel::meltdown);
    // 0.04 + 2.4 = 2.44 s is still inside the 2.5 s test; the next 0.1 s passes its end.
    run(2.4);
    EXPECT_EQ(m.rattle(), RattleLevel::meltdown);
    run(0.1);
    EXPECT_EQ(m.rattle(), RattleLevel::off);
    EXPECT_FALSE(m.busyForUpdates());
    EXPECT_EQ(busy.count(), 2) << "on at the test, off from the tick once it ran out";
}

TEST_F(AppModelRules, LeavingTheDemoRestoresTheRealSelectionAndReconnects)
{
    preferences.setString("areaID", QString::fromLatin1(Demo::areaID));
    // One lamp only, so the real selection can be told apart from the demo's three.
    preferences.setStringList("selectedLights", {"lamp-0"});
    AppModel& m = launchWithBridge();
    ASSERT_EQ(m.selectedLights(), QSet<QString>{"lamp-0"});
    EXPECT_EQ(savedLoads, 1);

    m.setDemo(true);
    EXPECT_EQ(m.screen(), Screen::stage);
    EXPECT_EQ(m.selectedLights(), Demo::lampIDs(3));
    m.setDemo(true); // on again: the demo's lamps are not saved as the real ones
    EXPECT_EQ(preferences.stringList("selectedLights"), QStringList{"lamp-0"});

    m.start();
    m.setDemo(false);
    EXPECT_TRUE(m.demo()) << "refused during a session";
    m.stop();

    m.setDemo(false);
    EXPECT_FALSE(m.demo());
    EXPECT_EQ(m.selectedLights(), QSet<QString>{"lamp-0"});
    // Still the one load from launch: leaving the demo asks for a reconnect only when no Bridge is
    // connected.
    EXPECT_EQ(savedLoads, 1) << "the Bridge is still connected";
    EXPECT_EQ(m.screen(), Screen::setup) << "the bike is not ready";
    EXPECT_EQ(m.setupFocus(), SetupItem::bike);
}

TEST_F(AppModelRules, SettingsAreStoredAtEveryAssignment)
{
    AppModel& m = launch({"--demo"});
    QSignalSpy changed(&m, &AppModel::settingsChanged);
    const int writes = preferences.writes();
    // Assigning equal settings still writes once but signals nothing, so storing does not depend
    // on a change.
    m.setSettings(m.settings());
    EXPECT_EQ(preferences.writes(), writes + 1);
    EXPECT_EQ(changed.count(), 0);
    m.setUpperWatts(210);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(GeneratorSettings::fromJson(*preferences.data("generatorSettings")).settings->upperWatts, 210);
    m.setModeText(QStringLiteral("sideways"));
    EXPECT_EQ(m.settings().mode, GeneratorMode::free);
    // QML may write any number: one that names no game is ignored like an unknown text.
    m.setMode(GeneratorMode(7));
    EXPECT_EQ(m.settings().mode, GeneratorMode::free);
}

} // namespace
