/*
 * Prepares preferences, a recovery file, an environment value or command-line arguments, then
 * launches the app model and checks the state it starts in. The fixtures join a GoogleTest class
 * to the shared rig, so each test body fills the rig's members and then calls launch(). That order
 * matters, because the checks are about what the launch itself found. The parameterized suites run
 * one test body over a table of case structs, and the plain tests cover whole launches that need
 * several steps.
 */
#include "AppModelRig.h"

#include <QDirIterator>

namespace {

class AppModelStartUp : public ::testing::Test, public AppModelRig {};

// --- sound switch

struct SoundCase {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores and
    // must be unique within its suite. The same holds for the name field of the other case
    // structs.
    const char* name;
    // A function and not a value, so that a case can leave the key out or store a value of another
    // type under it.
    std::function<void(MemoryPreferences&)> store;
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const SoundCase& c, std::ostream* out)
{
    *out << c.name;
}

class SoundPreference : public ::testing::TestWithParam<SoundCase>, public AppModelRig {};

TEST_P(SoundPreference, IsReadAsABooleanWithSoundOnByDefault)
{
    GetParam().store(preferences);
    EXPECT_EQ(launch().soundEnabled(), GetParam().expected);
}

// The last case stores the text "false", yet sound is expected on: a value that is no boolean
// counts as missing and is not converted.
INSTANTIATE_TEST_SUITE_P(
    Stored, SoundPreference,
    ::testing::Values(SoundCase{"absent", [](MemoryPreferences&) {}, true},
                      SoundCase{"on", [](MemoryPreferences& p) { p.setBoolean("soundEnabled", true); }, true},
                      SoundCase{"off", [](MemoryPreferences& p) { p.setBoolean("soundEnabled", false); }, false},
                      SoundCase{"text", [](MemoryPreferences& p) { p.setString("soundEnabled", "false"); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- stored settings

struct SettingsCase {
    const char* name;
    // Empty means the key is not written at all, which is a different case from stored bytes that
    // can't be read.
    std::optional<QByteArray> stored;
    GeneratorSettings expected;
};

void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

// The mode differs from the default, which is free, so the "valid" case would fail if launch
// ignored the stored bytes. The lower watts stay below the upper ones because settings that break
// this rule are refused.
GeneratorSettings custom()
{
    GeneratorSettings s;
    s.mode = GeneratorMode::challenge;
    s.lowerWatts = 90;
    s.upperWatts = 140;
    return s;
}

// Everything but the grace keeps its default, so a comparison with this also shows that no other
// setting moved.
GeneratorSettings withGrace(double grace)
{
    GeneratorSettings s;
    s.overloadGrace = grace;
    return s;
}

class StoredSettings : public ::testing::TestWithParam<SettingsCase>, public AppModelRig {};

TEST_P(StoredSettings, AreUsedOnlyWhenTheyReadAndAreValid)
{
    // When the case stores nothing the key stays absent, and the last check then proves that
    // launch did not create it.
    if (GetParam().stored)
        preferences.setData("generatorSettings", *GetParam().stored);
    EXPECT_EQ(launch().settings(), GetParam().expected);
    // Nothing is written back at launch.
    EXPECT_EQ(preferences.data("generatorSettings"), GetParam().stored);
}

// The lower limit must be strictly below the upper one, so 180 against 180 falls back to the
// defaults. "corrupt" is JSON cut off in the middle, while "wrongType" is well-formed JSON with
// text where a number belongs. The version 1 grace of 1.0 is raised to 1.5 in the model, while the
// stored bytes still say 1.0.
INSTANTIATE_TEST_SUITE_P(
    Stored, StoredSettings,
    ::testing::Values(
        SettingsCase{"absent", std::nullopt, GeneratorSettings()}, SettingsCase{"valid", custom().toJson(), custom()},
        SettingsCase{"lowerNotBelowUpper", QByteArray(R"({"version":3,"lowerWatts":180,"upperWatts":180})"),
                     GeneratorSettings()},
        SettingsCase{"corrupt", QByteArray("{\"version\":3,"), GeneratorSettings()},
        SettingsCase{"wrongType", QByteArray(R"({"version":3,"fullWatts":"lots"})"), GeneratorSettings()},
        SettingsCase{"oldVersionGraceMended", QByteArray(R"({"version":1,"overloadGrace":1.0})"), withGrace(1.5)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the light-recovery record, on every launch

const QString areaID = QStringLiteral("5d3a2c1b-7e6f-4a09-8b1c-0d2e3f405162");

// Serves both as the content of the file and as the value expected back, so the readable cases
// also prove that writing to JSON and reading it again loses nothing that the comparison sees.
RecoveryRecord pendingRecord()
{
    return RecoveryRecord{QStringLiteral("001788fffe123456"),
                          areaID,
                          QStringLiteral("8c1d5d2e-4b0a-4c3e-9f11-2a7b6c5d4e3f"),
                          {LightSnapshot{QStringLiteral("7f1e2d3c-0000-4000-8000-000000000001"), true, 40, {}, 300}}};
}

// Absent and unreadable both leave the model without a record. They are kept apart because only
// the unreadable file raises an error and is renamed.
enum class RecordFile { absent, readable, unreadable };

struct RecoveryCase {
    const char* name;
    RecordFile file;
    bool demoLaunch;
};

void PrintTo(const RecoveryCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecoveryAtLaunch : public ::testing::TestWithParam<RecoveryCase>, public AppModelRig {};

TEST_P(RecoveryAtLaunch, IsReadAndAnUnreadableFileIsMovedAside)
{
    const RecoveryCase& c = GetParam();
    // The file has to be in place before launch(), since the record is read during the launch.
    if (c.file == RecordFile::readable)
        writeRecovery(pendingRecord().toJson());
    // The JSON stops after its first key, so parsing it must fail.
    if (c.file == RecordFile::unreadable)
        writeRecovery("{\"bridgeID\":");
    AppModel& m = launch(c.demoLaunch ? QStringList{"--demo"} : QStringList{});

    EXPECT_EQ(m.demo(), c.demoLaunch);
    switch (c.file) {
    case RecordFile::absent:
        EXPECT_FALSE(m.recovery());
        EXPECT_FALSE(m.error());
        break;
    case RecordFile::readable:
        // Compares an optional with a record, so a missing record fails here without being
        // dereferenced.
        EXPECT_EQ(m.recovery(), pendingRecord());
        EXPECT_TRUE(m.hasRecovery());
        EXPECT_FALSE(m.error());
        // The demo may still start; a real session may not until the lamps are back.
        EXPECT_EQ(m.canStart(), c.demoLaunch);
        // A blocker is looked for just where canStart() is false. In the demo the record is held
        // as well but does not stand in the way.
        if (!c.demoLaunch) {
            // ASSERT ends the test here when there is no blocker, because the next line
            // dereferences it.
            ASSERT_TRUE(m.blocker());
            EXPECT_EQ(m.blocker()->text, "Restore your lights first");
        }
        break;
    case RecordFile::unreadable: {
        EXPECT_FALSE(m.recovery());
        ASSERT_TRUE(m.error());
        // Only the fixed beginning is compared. The reason after it comes from the reader, and the
        // size check below requires that there is one.
        EXPECT_TRUE(m.error()->startsWith("Saved light recovery couldn't be read: ")) << m.error()->toStdString();
        EXPECT_GT(m.error()->size(), QStringLiteral("Saved light recovery couldn't be read: ").size());
        EXPECT_FALSE(QFile::exists(recoveryPath())) << "a new record must not overwrite the only copy";
        // The damaged file is kept under its old name plus ".unreadable", in a demo launch as well
        // as in a normal one.
        EXPECT_TRUE(QFile::exists(recoveryPath() + ".unreadable"));
        break;
    }
    }
}

// The three file states, each with and without the demo, since the record is read in both kinds of
// launch.
INSTANTIATE_TEST_SUITE_P(Files, RecoveryAtLaunch,
                         ::testing::Values(RecoveryCase{"absent", RecordFile::absent, false},
                                           RecoveryCase{"readable", RecordFile::readable, false},
                                           RecoveryCase{"unreadable", RecordFile::unreadable, false},
                                           RecoveryCase{"absentInDemo", RecordFile::absent, true},
                                           RecoveryCase{"readableInDemo", RecordFile::readable, true},
                                           RecoveryCase{"unreadableInDemo", RecordFile::unreadable, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plays a whole demo session, start to stop, because a missing folder could do harm at any point
// where a record is written and not just at launch.
TEST_F(AppModelStartUp, WithoutADataFolderNothingIsReadAndTheDemoStillPlays)
{
    noDataLocation = true;
    AppModel& m = launch({"--demo"});
    EXPECT_FALSE(m.recovery());
    EXPECT_FALSE(m.error());
    m.start();
    run(4);
    EXPECT_EQ(m.phase(), SessionPhase::running);
    m.stop();
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_FALSE(m.error());
    // An empty folder name put in front of the file's relative path would give this path at the
    // root of the file system, so nothing may appear there.
    EXPECT_FALSE(QFile::exists("/Glowmill/recovery.json"));
}

// --- first screen and the setup argument

struct ScreenCase {
    const char* name;
    bool trainer;
    bool bridge;
    // Empty means that no list was stored, while an empty list means one was stored without lamps.
    // Both must lead to the setup screen.
    std::optional<QStringList> lights;
    QStringList arguments;
    Screen screen;
    // The bike is also the focus when no item was named, so a case that expects it proves just
    // that the argument set no other.
    SetupItem focus;
};

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

class FirstScreen : public ::testing::TestWithParam<ScreenCase>, public AppModelRig {};

TEST_P(FirstScreen, FollowsTheSavedDevicesAndTheSetupArgument)
{
    const ScreenCase& c = GetParam();
    if (c.trainer)
        preferences.setString("trainerID", kickr);
    if (c.bridge)
        preferences.setString("bridgeHost", "192.168.1.20");
    if (c.lights)
        preferences.setStringList("selectedLights", *c.lights);
    AppModel& m = launch(c.arguments);
    EXPECT_EQ(m.screen(), c.screen);
    EXPECT_EQ(m.setupFocus(), c.focus);
}

const QStringList oneLamp{QStringLiteral("7f1e2d3c-0000-4000-8000-000000000001")};

// The "no" cases and the empty lamp list each take one saved thing away from "allSaved", and one
// gap is enough to open setup. A setup argument opens setup even when everything is saved, and it
// also wins over the demo, which otherwise shows the stage with nothing saved. An unknown item
// such as "oven" still opens setup but leaves the focus on the bike.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstScreen,
    ::testing::Values(
        ScreenCase{"allSaved", true, true, oneLamp, {}, Screen::stage, SetupItem::bike},
        ScreenCase{"noTrainer", false, true, oneLamp, {}, Screen::setup, SetupItem::bike},
        ScreenCase{"noBridge", true, false, oneLamp, {}, Screen::setup, SetupItem::bike},
        ScreenCase{"emptyLampList", true, true, QStringList(), {}, Screen::setup, SetupItem::bike},
        ScreenCase{"noLampList", true, true, std::nullopt, {}, Screen::setup, SetupItem::bike},
        ScreenCase{"setupLamps", true, true, oneLamp, {"--setup=lamps"}, Screen::setup, SetupItem::lamps},
        ScreenCase{"setupAlone", true, true, oneLamp, {"--setup"}, Screen::setup, SetupItem::bike},
        ScreenCase{"setupUnknownItem", true, true, oneLamp, {"--setup=oven"}, Screen::setup, SetupItem::bike},
        ScreenCase{
            "anyArgumentBeginningWithSetup", true, true, oneLamp, {"--setup:bridge"}, Screen::setup, SetupItem::bridge},
        ScreenCase{"onlyTheFirstSetupCounts",
                   false,
                   false,
                   std::nullopt,
                   {"--setup=bridge", "--setup=lamps"},
                   Screen::setup,
                   SetupItem::bridge},
        ScreenCase{"demoShowsTheStage", false, false, std::nullopt, {"--demo"}, Screen::stage, SetupItem::bike},
        ScreenCase{"demoWithSetup",
                   false,
                   false,
                   std::nullopt,
                   {"--demo", "--setup=bridge"},
                   Screen::setup,
                   SetupItem::bridge}),
    [](const auto& info) { return std::string(info.param.name); });

// --- demo launch against a normal one

TEST_F(AppModelStartUp, DemoLaunchSelectsTheDemoAreaAndReconnectsNothing)
{
    AppModel& m = launch({"--demo"});
    EXPECT_TRUE(m.demo());
    EXPECT_EQ(m.areaID(), QString::fromLatin1(Demo::areaID));
    // Three lamps is the size used when the environment gives none.
    EXPECT_EQ(m.selectedLights(), Demo::lampIDs(3));
    EXPECT_EQ(m.areaLights().size(), 3);
    EXPECT_TRUE(m.allReady());
    EXPECT_TRUE(m.canStart());
    EXPECT_FALSE(m.blocker());
    // Both counters stay at zero: the demo neither looks for a trainer nor loads a saved Bridge.
    EXPECT_EQ(centralsMade, 0);
    EXPECT_EQ(savedLoads, 0);
}

TEST_F(AppModelStartUp, NormalLaunchReconnectsTheTrainerAndTheSavedBridge)
{
    preferences.setString("trainerID", kickr);
    AppModel& m = launch();
    EXPECT_FALSE(m.demo());
    EXPECT_EQ(centralsMade, 1);
    // The saved Bridge is looked up although this test stores no "bridgeHost", so the lookup does
    // not depend on that preference.
    EXPECT_EQ(savedLoads, 1);
    EXPECT_FALSE(m.hueBusy()) << "the reconnect found no pairing and ended";
    EXPECT_FALSE(m.hueMessage());
    EXPECT_EQ(m.screen(), Screen::setup);
}

struct LampsCase {
    const char* name;
    std::optional<QString> value;
    int lamps;
};

void PrintTo(const LampsCase& c, std::ostream* out)
{
    *out << c.name;
}

class DemoLamps : public ::testing::TestWithParam<LampsCase>, public AppModelRig {};

TEST_P(DemoLamps, TheEnvironmentSetsTheSizeOfTheDemoArea)
{
    // Has to be set before the launch, which builds the demo area.
    demoLamps = GetParam().value;
    AppModel& m = launch({"--demo"});
    EXPECT_EQ(m.selectedLights(), Demo::lampIDs(GetParam().lamps));
    EXPECT_EQ(m.areaLights().size(), GetParam().lamps);
}

// Numbers are held between 1 and 10, so "0" gives 1 lamp and "25" gives 10. A leading plus sign is
// accepted. A word is no number and gives the same 3 lamps as no value at all.
INSTANTIATE_TEST_SUITE_P(Values, DemoLamps,
                         ::testing::Values(LampsCase{"unset", std::nullopt, 3}, LampsCase{"zero", "0", 1},
                                           LampsCase{"tooMany", "25", 10}, LampsCase{"plusSeven", "+7", 7},
                                           LampsCase{"word", "five", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppModelStartUp, DemoScriptWithoutTheDemoIsIgnored)
{
    // Both steps would be due by the end of run(2). Had they been performed, the mode would be
    // challenge and the focus the bridge.
    AppModel& m = launch({"--demo-script=0:challenge,1:bridge"});
    run(2);
    EXPECT_EQ(m.settings().mode, GeneratorMode::free);
    EXPECT_EQ(m.setupFocus(), SetupItem::bike);
}

TEST_F(AppModelStartUp, OnlyTheFirstDemoScriptRuns)
{
    // Both scripts have their step due at 0, so the second can't be missing just because its time
    // had not come. It would have opened setup, and the stage is still showing.
    AppModel& m = launch({"--demo", "--demo-script=0:challenge", "--demo-script=0:bridge"});
    run(0.1);
    EXPECT_EQ(m.settings().mode, GeneratorMode::challenge);
    EXPECT_EQ(m.screen(), Screen::stage);
}

} // namespace
