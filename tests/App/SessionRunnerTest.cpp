// The session runner alone on virtual time, over the demo's inventory: the start's checks, the countdown,
// the round, a pause and the stop, with the controller's part played by the test.
#include "App/SessionRunner.h"
#include "support/FakeMotionPreference.h"
#include "support/FakeProcessActivity.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"
#include "support/RecordingSound.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a runner with its collaborators and stands in for the controller through callbacks. The
// runner and several other members hold on to those declared above them, so the order of
// declaration matters: members are built from top to bottom and destroyed in reverse.
struct SessionRunnerPiece : testing::Test {
    ManualClock clock;
    MemoryPreferences preferences;
    FakeProcessActivity activity;
    RecordingSound sound;
    FakeMotionPreference motion;
    QTemporaryDir data;
    HueReconnector reconnector;
    HueStreamer streamer{clock};
    DemoDriver demo{clock, std::nullopt};
    BridgeLink bridge{clock, preferences, AppServices::Hue{}, reconnector, [] { return std::optional<QString>(); }};
    // The inventory is fetched through the demo at each call, so `demo` must be declared before
    // `lamps`.
    LampSelection lamps{preferences, [this]() -> const HueInventory& { return demo.inventory(); },
                        [] { return false; }};
    GeneratorSettings settings;

    // Read by the runner through its callbacks, so a test that changes one of these flags affects
    // the next check without rebuilding anything.
    bool fresh = true;
    bool quitting = false;
    int rattleUpdates = 0;
    // Empty until the runner reports the end of the countdown, then the time it passed.
    std::optional<double> wentAt;
    int ticks = 0;
    // Declared last, so everything its callbacks capture exists before it and outlives it.
    SessionRunner runner{clock,
                         activity,
                         sound,
                         data.path(),
                         HueStreamer::defaultPort,
                         {bridge, lamps, demo, streamer},
                         {
                             .changed = [](SessionRunner::Change) {},
                             .freshPower = [this] { return fresh; },
                             .quitting = [this] { return quitting; },
                             .updateRattle = [this] { ++rattleUpdates; },
                             .cue = [this](SoundCue cue) { sound.post(cue); },
                             .went = [this](double t) { wentAt = t; },
                         }};

    SessionRunnerPiece()
    {
        // A valid area and its lamps, so that a plain demo start passes the checks and a test has
        // to break something to make it fail.
        lamps.setAreaID(DemoDriver::areaID());
        lamps.setLights(demo.lampIDs());
    }

    // Delivers queued Qt events while the members still exist; they are destroyed only after this
    // body.
    ~SessionRunnerPiece() override { QCoreApplication::sendPostedEvents(); }

    // Ticks of 0.04 s for `seconds`, as the controller's main loop runs them.
    void run(double seconds, double watts = 150)
    {
        // Rounds, because a division such as 1.04 / 0.04 can land just below 26 and a cut would
        // lose a tick.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.04)); ++i) {
            // Time moves first, then the state, then the frame, so that each frame shows the state
            // of its own tick.
            clock.advance(0.04);
            runner.advance(clock.now(), 0.04, watts, settings, motion);
            runner.sendFrame(clock.now());
            ++ticks;
        }
    }
};

} // namespace

TEST_F(SessionRunnerPiece, ADemoSessionCountsDownRunsAndStopsWithTheActivityHeldThroughout)
{
    runner.start(true);
    EXPECT_EQ(runner.phase(), SessionPhase::countdown);
    EXPECT_EQ(runner.countdown(), 3);
    EXPECT_TRUE(activity.held);
    EXPECT_EQ(sound.takeCues(), QList<SoundCue>{SoundCue::tick});

    run(1.04); // a hair past a whole second, whatever the rounding of the ticks' sum
    // About 1.96 s are left, shown rounded up as 2.
    EXPECT_EQ(runner.countdown(), 2);
    EXPECT_EQ(runner.brightness(), 0) << "the countdown is dark";
    run(2.0);
    EXPECT_EQ(runner.phase(), SessionPhase::running);
    ASSERT_TRUE(wentAt.has_value());
    // The clock stood at 1000 at the start. The sum of 75 ticks may fall a hair short of 3 s, and
    // then the 76th ends the countdown at 3.04; the tolerance takes either.
    EXPECT_NEAR(*wentAt, 1003.0, 0.041) << "at the first tick at or past the end of the 3 s";
    run(1.0);
    EXPECT_GT(runner.engine().elapsed, 0.9);
    EXPECT_GT(runner.brightness(), 0);
    // 26 + 50 + 25 = 101 ticks by now.
    EXPECT_EQ(runner.frames(), ticks) << "a frame every tick of a demo session, countdown and round alike";

    runner.stop(false);
    EXPECT_EQ(runner.phase(), SessionPhase::idle);
    EXPECT_FALSE(activity.held);
    EXPECT_EQ(activity.ends, 1);
    EXPECT_EQ(runner.brightness(), 0);
    EXPECT_FALSE(runner.recovery().has_value()) << "a demo session writes no record";
}

TEST_F(SessionRunnerPiece, AStartThatFailsItsChecksEndsIdleWithTheReason)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString error;
    };
    // Each entry breaks one condition and leaves the others good, so the error can come from that
    // check only.
    const QList<Case> cases{
        {"a lamp the area no longer has", [this] { lamps.setLights(demo.lampIDs() + QSet<QString>{"gone"}); },
         "Your lamps changed. Pick them again."},
        {"an area the inventory lacks", [this] { lamps.setAreaID("elsewhere"); },
         "This Entertainment area has no streaming channels. Refresh your lamps."},
        {"power that stopped", [this] { fresh = false; }, "Bike power stopped arriving. Pedal and try again."},
    };
    for (const Case& c : cases) {
        // All cases share one runner and one selection, so what the case before broke is put right
        // first.
        lamps.setAreaID(DemoDriver::areaID());
        lamps.setLights(demo.lampIDs());
        fresh = true;
        c.arrange();
        runner.start(true);
        EXPECT_EQ(runner.phase(), SessionPhase::idle) << c.name;
        EXPECT_EQ(runner.error(), c.error) << c.name;
        EXPECT_FALSE(activity.held) << c.name;
    }
}

TEST_F(SessionRunnerPiece, ALateTickPausesAndResumeNeedsFreshPower)
{
    runner.start(true);
    run(3.2);
    ASSERT_EQ(runner.phase(), SessionPhase::running);
    // One step of 1.5 s in place of 0.04 s, as after a stall or a sleep.
    clock.advance(1.5);
    runner.advance(clock.now(), 1.5, 150, settings, motion);
    EXPECT_EQ(runner.phase(), SessionPhase::paused);
    EXPECT_EQ(runner.statusNote(), "Session interrupted");
    EXPECT_EQ(runner.brightness(), SessionRunner::pausedBrightness);

    // A refused resume must leave the session paused, with a reason, so the player can try again.
    fresh = false;
    runner.resume();
    EXPECT_EQ(runner.phase(), SessionPhase::paused);
    EXPECT_EQ(runner.error(), "Pedal first, then resume.");
    fresh = true;
    runner.resume();
    // Resuming goes through a countdown again, not straight back into the round.
    EXPECT_EQ(runner.phase(), SessionPhase::countdown);
    EXPECT_FALSE(runner.statusNote().has_value());
}
