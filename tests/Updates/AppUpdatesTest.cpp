// The update wrapper on a scripted framework, against the real controller on virtual time.
#include "App/AppModelRig.h"

#include "App/RecoveryRecord.h"
#include "Updates/AppUpdates.h"
#include "Updates/InformationDictionary.h"
#include "Updates/UpdateConfiguration.h"
#include "support/ScriptedUpdateFramework.h"

namespace {

// The default for attached(), so a test that names no dictionary gets a wrapper that creates an
// updater. The tests for a missing configuration pass their own dictionary instead.
const QVariantMap validInformation{
    {QLatin1String(UpdateConfiguration::feedAddressKey), QStringLiteral("https://updates.example.org/feed.json")},
    {QLatin1String(UpdateConfiguration::publicKeyKey), QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")},
};

// The number is what framework.installed records, so an install of this item shows up as {12} and
// one of update13 as {13}.
const UpdateItem update12{QStringLiteral("1.1"), 12};
const UpdateItem update13{QStringLiteral("1.2"), 13};

// Members are destroyed in reverse order, so `updates` goes first, while the clock, the model and
// the framework it was built on still exist. Keep it declared last.
class AppUpdatesTest : public ::testing::Test {
protected:
    // Launches with nothing stored. A test that needs stored state writes it and then calls
    // launch() again.
    void SetUp() override { rig.launch(); }

    // Builds a fresh wrapper and attaches it to the model the rig holds at that moment, so any
    // relaunch must come before this call. The returned reference dies with the next call or with
    // updates.reset().
    AppUpdates& attached(const QVariantMap& information = validInformation)
    {
        updates = std::make_unique<AppUpdates>(rig.clock, framework.factory(), information);
        updates->attach(rig.model.get());
        return *updates;
    }

    // Busy for `seconds` of virtual time from now, as a pedal-rattle test keeps it.
    void busyFor(double seconds)
    {
        // The setter takes a point in time, not a duration, hence the addition. A failed ASSERT
        // below leaves only this helper; the calling test would carry on.
        rig.model->setRattleTestUntil(rig.clock.now() + seconds);
        ASSERT_TRUE(rig.model->busyForUpdates());
    }

    AppModelRig rig;
    ScriptedUpdateFramework framework;
    std::unique_ptr<AppUpdates> updates;
};

TEST_F(AppUpdatesTest, attachStartsOneUpdaterWithNothingSentAndNothingDownloadedOnItsOwn)
{
    AppUpdates& wrapper = attached();
    // The second attach must leave no trace: the log below holds one run of calls, and the factory
    // was used once.
    wrapper.attach(rig.model.get());
    // The comparison covers order and length, so an extra call fails it too. Both settings have to
    // be written before startUpdater, or the updater would start with its own values.
    EXPECT_EQ(framework.log, (QStringList{
                                 QStringLiteral("create(startingUpdater: false)"),
                                 QStringLiteral("canCheckForUpdates"),
                                 QStringLiteral("automaticallyChecksForUpdates"),
                                 QStringLiteral("setSendsSystemProfile(false)"),
                                 QStringLiteral("setAutomaticallyDownloadsUpdates(false)"),
                                 QStringLiteral("startUpdater"),
                             }));
    EXPECT_EQ(framework.made, 1);
    EXPECT_EQ(wrapper.controller(), framework.controller);
    EXPECT_FALSE(wrapper.message().has_value());
}

TEST_F(AppUpdatesTest, mirrorsTheUpdatersStatesAsTheyChange)
{
    AppUpdates& wrapper = attached();
    EXPECT_TRUE(wrapper.canCheck());
    EXPECT_TRUE(wrapper.automaticallyChecks());
    // The spies are made after attaching, so the values read during attach don't count towards the
    // totals below.
    QSignalSpy canCheck(&wrapper, &AppUpdates::canCheckChanged);
    QSignalSpy automatic(&wrapper, &AppUpdates::automaticallyChecksChanged);

    framework.controller->scripted().changeCanCheck(false);
    EXPECT_FALSE(wrapper.canCheck());
    // The Settings switch writes the updater; the value comes back through the mirror.
    framework.controller->updater().setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(wrapper.automaticallyChecks());
    framework.controller->scripted().changeCanCheck(true);
    EXPECT_TRUE(wrapper.canCheck());
    // Two signals for canCheck, from true to false and back, and one for the single change of the
    // automatic setting.
    EXPECT_EQ(canCheck.size(), 2);
    EXPECT_EQ(automatic.size(), 1);
}

TEST_F(AppUpdatesTest, withoutAValidConfigurationNothingIsCreatedAndTheMessageSaysSo)
{
    // The framework is shared by both rounds, so `made` staying 0 covers them together. The second
    // round relies on the dictionary compiled into the test build not being a valid configuration.
    for (const QVariantMap& information : {QVariantMap{}, InformationDictionary::compiledIn()}) {
        AppUpdates& wrapper = attached(information);
        wrapper.attach(rig.model.get());
        EXPECT_EQ(framework.made, 0);
        EXPECT_EQ(wrapper.controller(), nullptr);
        EXPECT_FALSE(wrapper.canCheck());
        EXPECT_FALSE(wrapper.automaticallyChecks());
        EXPECT_EQ(wrapper.message(), std::optional(AppUpdates::unavailableText));
    }
}

TEST_F(AppUpdatesTest, attachingNoControllerDoesNothing)
{
    updates = std::make_unique<AppUpdates>(rig.clock, framework.factory(), validInformation);
    updates->attach(nullptr);
    EXPECT_EQ(framework.made, 0);
    EXPECT_TRUE(framework.log.isEmpty());
}

TEST_F(AppUpdatesTest, aCheckIsRefusedWithItsDomainCodeAndTextWhileALightRecoveryIsPending)
{
    RecoveryRecord record;
    record.bridgeID = QStringLiteral("001788fffe4a5b6c");
    record.areaID = QStringLiteral("a18a17d0-1d79-432d-84a9-5c531b1187bd");
    // The record has to be on disk before the second launch, because the model started by SetUp
    // ran without it.
    rig.writeRecovery(record.toJson());
    rig.launch();
    // An idle phase rules out a running session, so the refusal below can come only from the
    // pending recovery.
    ASSERT_EQ(rig.model->phase(), SessionPhase::idle);
    ASSERT_TRUE(rig.model->hasRecovery());
    attached();

    framework.controller->checkForUpdates();
    ASSERT_EQ(framework.answers.size(), 1u);
    // Each answer is an optional error: a value is a refusal, and an empty one lets the check go
    // ahead.
    const std::optional<UpdateError> refusal = framework.answers.front();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->domain, QStringLiteral("Glowmill.Updates"));
    EXPECT_EQ(refusal->code, 1);
    EXPECT_EQ(refusal->description,
              QStringLiteral("Finish your session and restore your lights before checking for updates."));
    // The wrapper itself shows nothing for a refused check.
    EXPECT_FALSE(updates->message().has_value());
}

TEST_F(AppUpdatesTest, aCheckRunsOnceTheControllerIsFree)
{
    attached();
    busyFor(2.5);
    EXPECT_TRUE(framework.check().has_value());
    EXPECT_TRUE(framework.check(UpdateCheck::scheduled).has_value());
    // Three seconds carries the clock past the end of the 2.5 s busy spell, after which the same
    // check is no longer refused.
    rig.run(3);
    ASSERT_FALSE(rig.model->busyForUpdates());
    EXPECT_FALSE(framework.check().has_value());
}

TEST_F(AppUpdatesTest, anInstallWhileFreeGoesAheadAtOnce)
{
    attached();
    // downloaded() gives true when the wrapper postpones the install and false when it lets it go
    // ahead.
    EXPECT_FALSE(framework.downloaded(update12));
    EXPECT_FALSE(updates->message().has_value());
    EXPECT_FALSE(updates->installWaiting());
}

TEST_F(AppUpdatesTest, aPostponedInstallPollsOnceASecondAndRunsWhenTheControllerIsFree)
{
    attached();
    busyFor(2.5);
    EXPECT_TRUE(framework.downloaded(update12));
    EXPECT_EQ(updates->message(), std::optional(AppUpdates::postponedText));
    EXPECT_TRUE(updates->installWaiting());

    rig.run(2.0); // polls at 1 s and 2 s: still busy
    EXPECT_TRUE(framework.installed.empty());
    EXPECT_EQ(updates->message(), std::optional(AppUpdates::postponedText));
    // Now at 2.6 s: the busy spell ended at 2.5 s, but nothing tells the wrapper so before its
    // next poll.
    rig.run(0.6);
    ASSERT_FALSE(rig.model->busyForUpdates());
    EXPECT_TRUE(framework.installed.empty()); // free now, but the next poll is at 3 s
    // This reaches 3.0 s, where the third poll finds the controller free and runs the install.
    rig.run(0.4);
    EXPECT_EQ(framework.installed, std::vector<qint64>{12});
    EXPECT_FALSE(updates->message().has_value());
    EXPECT_FALSE(updates->installWaiting());
    // More time after the install shows that polling has stopped; a second run would append
    // another 12.
    rig.run(5);
    EXPECT_EQ(framework.installed, std::vector<qint64>{12});
}

TEST_F(AppUpdatesTest, aNewerPostponementReplacesTheWaitingOne)
{
    attached();
    busyFor(2.5);
    EXPECT_TRUE(framework.downloaded(update12));
    // At 1.5 s the controller is still busy, so update13 is postponed as well. It takes the place
    // of update12, and the long run afterwards would expose a leftover install of 12.
    rig.run(1.5);
    EXPECT_TRUE(framework.downloaded(update13));
    rig.run(10);
    EXPECT_EQ(framework.installed, std::vector<qint64>{13});
    EXPECT_FALSE(updates->message().has_value());
}

TEST_F(AppUpdatesTest, anInstallWaitsThroughAWholeSessionAndItsQuitPath)
{
    attached();
    busyFor(2.5);
    EXPECT_TRUE(framework.downloaded(update12));
    // Quitting keeps the controller busy for good: the shell's quit gate takes over from here.
    bool quitDone = false;
    // The model and the flag are parameters, not captures. The lambda object is gone once this
    // statement ends, while the coroutine may still be suspended, and captures would then dangle.
    [](AppModel& model, bool& done) -> QCoro::Task<> {
        co_await model.prepareToQuit();
        done = true;
    }(*rig.model, quitDone);
    ASSERT_TRUE(rig.runUntil([&] { return quitDone; }));
    // Far beyond the 2.5 s rattle test, so what still holds the install back is the quit path.
    rig.run(10);
    EXPECT_TRUE(framework.installed.empty());
    EXPECT_TRUE(updates->installWaiting());
}

TEST_F(AppUpdatesTest, withTheControllerGoneNoCheckRunsAndNoInstallHappens)
{
    attached();
    // The wrapper outlives the model it was attached to. It must notice that and treat a missing
    // controller as busy, both for checks and for installs.
    rig.model.reset();
    EXPECT_EQ(framework.check(), std::optional(AppUpdates::busyError()));
    EXPECT_TRUE(framework.downloaded(update12));
    rig.clock.advance(10);
    EXPECT_TRUE(framework.installed.empty());
}

TEST_F(AppUpdatesTest, aWaitingInstallIsDroppedWhenTheControllerGoes)
{
    attached();
    busyFor(2.5);
    EXPECT_TRUE(framework.downloaded(update12));
    // One poll has passed at 1 s and the install is still waiting when the model goes. The ten
    // seconds that follow cover later polls and the end of the busy spell.
    rig.run(1.2);
    rig.model.reset();
    rig.clock.advance(10);
    EXPECT_TRUE(framework.installed.empty());
}

TEST_F(AppUpdatesTest, aWaitingInstallIsDroppedWhenTheWrapperGoes)
{
    attached();
    busyFor(2.5);
    EXPECT_TRUE(framework.downloaded(update12));
    // Destroying the wrapper has to end its polling too. The model is free from 2.5 s on, so a
    // poll that survived would install 12 during the run below.
    updates.reset();
    rig.run(10);
    EXPECT_TRUE(framework.installed.empty());
}

} // namespace
