/*
 * Drives the controller through whole demo sessions on virtual time and checks the path from
 * starting through countdown, running, paused and result to stopping and idle. The fixture records
 * each phase as it is announced, while the rig's sound, activity and preferences show what the
 * session did around it. A countdown takes 3 s and ticks come every 0.04 s, so many tests stop
 * 0.01 s short of a change and then step onto it. Cues and signals gather until they are taken or
 * cleared, which has to happen before the part under test.
 */
#include "AppModelRig.h"

#include <cmath>

namespace {

class AppModelSession : public ::testing::Test, public AppModelRig {
protected:
    // Every phase the controller passes through, in order.
    QList<SessionPhase> phases;

    // The slot is connected after the launch, so phases holds what happens from then on. It lives
    // as long as the model that sends the signal, and a second launch adds to the same list.
    AppModel& launchDemo(const QStringList& extra = {})
    {
        AppModel& m = launch(QStringList{QStringLiteral("--demo")} + extra);
        QObject::connect(&m, &AppModel::phaseChanged, [this] { phases.append(model->phase()); });
        return m;
    }

    // Settings that make the power filter pass the demo pedal straight through.
    void useChallenge()
    {
        GeneratorSettings s = model->settings();
        s.mode = GeneratorMode::challenge;
        s.smoothing = 0;
        model->setSettings(s);
    }
};

TEST_F(AppModelSession, WholeDemoSessionRunsFromStartToTheClosingReset)
{
    AppModel& m = launchDemo();
    useChallenge();
    m.setDemoWatts(150);
    run(0.2);
    ASSERT_TRUE(m.canStart());
    // Empties the list, so the cues checked next belong to this start.
    sound.takeCues();

    const double t0 = clock.now();
    m.start();
    // Both phases pass before start returns, with no virtual time in between.
    EXPECT_EQ(phases, (QList{SessionPhase::starting, SessionPhase::countdown}));
    EXPECT_TRUE(activity.held);
    EXPECT_EQ(activity.reasons, QStringList{"Keep the generator's light stream running during a session"});
    EXPECT_EQ(m.countdown(), 3);
    EXPECT_EQ(sound.takeCues(), QList{SoundCue::tick});

    // Blackout and 3, 2, 1: one tick cue for each new number, and the frames only counted.
    QList<int> shown{m.countdown()};
    // The 3 is set inside start, before the slot below is connected, so it is entered by hand at
    // time 0.
    QList<double> shownAt{0};
    QObject::connect(&m, &AppModel::countdownChanged, [&] {
        shown.append(m.countdown());
        shownAt.append(clock.now() - t0);
    });
    run(2.99);
    EXPECT_EQ(m.phase(), SessionPhase::countdown);
    EXPECT_EQ(m.brightness(), 0);
    EXPECT_EQ(shown, (QList{3, 2, 1}));
    ASSERT_EQ(shownAt.size(), 3);
    EXPECT_NEAR(shownAt[1], 1.0, 1e-9);
    EXPECT_NEAR(shownAt[2], 2.0, 1e-9);
    EXPECT_EQ(sound.takeCues(), (QList{SoundCue::tick, SoundCue::tick}));
    EXPECT_EQ(m.frames(), 74); // ticks at t0 + 0.04 ... t0 + 2.96

    // The 75th tick falls at 3.00 s and ends the countdown. The go moment lasts 0.8 s from there,
    // and the number stays at 1 rather than falling to 0.
    run(0.01);
    EXPECT_EQ(m.phase(), SessionPhase::running);
    EXPECT_NEAR(m.goUntil(), t0 + 3.8, 1e-9);
    EXPECT_EQ(m.countdown(), 1);
    EXPECT_EQ(sound.takeCues(), QList{SoundCue::go});

    run(2);
    EXPECT_EQ(m.engine().condition, GeneratorCondition::steady);
    EXPECT_GT(m.brightness(), 0.5);
    EXPECT_EQ(m.rattle(), RattleLevel::off);

    // Overload: the warning rattle and the hum that grows with the stress, then the bulb blows once.
    m.setDemoWatts(400);
    ASSERT_TRUE(runUntil([&] { return m.engine().condition == GeneratorCondition::overload; }, 1));
    run(0.5);
    EXPECT_EQ(m.rattle(), RattleLevel::warning);
    // Read from the state the last tick left, so the levels can be compared exactly. A stress of
    // 0.5, for instance, would give 0.625 and 0.2.
    const double stress = m.engine().stress(m.settings());
    EXPECT_GT(stress, 0);
    EXPECT_EQ(sound.lastLevels(), (RecordingSound::Levels{0.25 + 0.75 * stress, 0.4 * stress}));

    ASSERT_TRUE(runUntil([&] { return m.engine().condition == GeneratorCondition::blowing; }, 2));
    // Leaves a tick for the rattle and the sound to follow the new condition.
    run(0.04);
    EXPECT_EQ(m.rattle(), RattleLevel::meltdown);
    EXPECT_EQ(sound.lastLevels(), (RecordingSound::Levels{1.0, 1.0}));

    const int stopsBefore = sound.stops;
    ASSERT_TRUE(runUntil([&] { return m.phase() == SessionPhase::result; }, 10));
    EXPECT_EQ(m.engine().condition, GeneratorCondition::blown);
    ASSERT_TRUE(m.poofAt().has_value());
    const double poof = *m.poofAt();
    // The cues were last taken at the go, so this covers the whole overload: one poof and nothing
    // else.
    EXPECT_EQ(sound.takeCues(), QList{SoundCue::poof});
    EXPECT_GT(sound.stops, stopsBefore);
    run(1);
    // The moment of the blow-out is set once and stands while the result is shown.
    EXPECT_EQ(m.poofAt(), poof);
    EXPECT_TRUE(sound.takeCues().isEmpty());
    const qint64 framesInResult = m.frames();
    run(0.2);
    // 0.2 s is five ticks, and frames go on counting in the result.
    EXPECT_EQ(m.frames(), framesInResult + 5);

    // Play again: a new round with a clean engine and no blow-out.
    m.setDemoWatts(150);
    m.playAgain();
    EXPECT_EQ(m.phase(), SessionPhase::countdown);
    // No time has passed since the call, so the reset happens in playAgain itself and not at the
    // next tick.
    EXPECT_EQ(m.engine().condition, GeneratorCondition::idle);
    EXPECT_EQ(m.engine().elapsed, 0);
    EXPECT_FALSE(m.poofAt());
    run(3.5);
    EXPECT_EQ(m.phase(), SessionPhase::running);

    // Stop: back to idle with the closing reset, in one go since a demo touches no lamp.
    phases.clear();
    const int levelsBefore = int(sound.levels.size());
    m.stop(false);
    EXPECT_EQ(phases, (QList{SessionPhase::stopping, SessionPhase::idle}));
    EXPECT_EQ(m.brightness(), 0);
    EXPECT_EQ(m.engine().condition, GeneratorCondition::idle);
    EXPECT_FALSE(m.poofAt());
    EXPECT_EQ(m.rattle(), RattleLevel::off);
    // The list has to grow as well, or the zeros could be left over from an earlier silence.
    EXPECT_GT(sound.levels.size(), levelsBefore);
    EXPECT_EQ(sound.lastLevels(), (RecordingSound::Levels{0, 0}));
    EXPECT_FALSE(activity.held);
    // The activity is held from the first round through the second, so it ends once.
    EXPECT_EQ(activity.ends, 1);
    EXPECT_FALSE(m.error());
    EXPECT_TRUE(m.canStart());

    // Nothing left the process: no record, no Bluetooth central, no Bridge search or reconnect.
    EXPECT_FALSE(QFile::exists(recoveryPath()));
    EXPECT_FALSE(m.recovery());
    EXPECT_EQ(centralsMade, 0);
    EXPECT_EQ(browser->browseCount(), 0);
    EXPECT_EQ(savedLoads, 0);

    const qint64 framesAfter = m.frames();
    run(1);
    EXPECT_EQ(m.frames(), framesAfter); // idle counts nothing
}

TEST_F(AppModelSession, FreeRideRoundNeverEndsByItselfAndStopsFromAnyPhase)
{
    AppModel& m = launchDemo();
    m.start();
    run(3.0);
    ASSERT_EQ(m.phase(), SessionPhase::running);
    // Two minutes without a result: free mode has no ending of its own.
    run(120);
    EXPECT_EQ(m.phase(), SessionPhase::running);

    m.pause();
    EXPECT_EQ(m.phase(), SessionPhase::paused);
    m.stop(true);
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    m.stop(false); // idle: nothing
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_EQ(activity.ends, 1);
}

TEST_F(AppModelSession, PauseHoldsTheLampsAndResumeCountsDownAgainKeepingTheRound)
{
    AppModel& m = launchDemo();
    m.start();
    run(5);
    ASSERT_EQ(m.phase(), SessionPhase::running);
    const double elapsed = m.engine().elapsed;

    m.pause();
    EXPECT_EQ(m.phase(), SessionPhase::paused);
    EXPECT_EQ(m.brightness(), 0.65);
    EXPECT_EQ(m.displayBrightness(), 0.65);
    EXPECT_FALSE(m.statusNote());
    const qint64 frames = m.frames();
    run(1);
    // 1 s is 25 ticks: frames are counted during a pause, but the engine does not step.
    EXPECT_EQ(m.frames(), frames + 25);
    EXPECT_EQ(m.engine().elapsed, elapsed);

    // Pausing again, or from anything but a countdown or a run, changes nothing.
    m.pause(QStringLiteral("again"));
    // The second pause carried a note, so the missing note shows that the call was ignored.
    EXPECT_FALSE(m.statusNote());

    sound.takeCues();
    m.resume();
    EXPECT_EQ(m.phase(), SessionPhase::countdown);
    EXPECT_EQ(m.countdown(), 3);
    EXPECT_EQ(sound.takeCues(), QList{SoundCue::tick});
    // 3.0 s of countdown and one tick more. The elapsed time goes on from where the pause left it,
    // neither starting at 0 nor adding the paused seconds.
    run(3.04);
    EXPECT_EQ(m.phase(), SessionPhase::running);
    EXPECT_GT(m.engine().elapsed, elapsed);
    EXPECT_LT(m.engine().elapsed, elapsed + 0.1);

    // Resume and play again act only in their own phase.
    m.resume();
    m.playAgain();
    EXPECT_EQ(m.phase(), SessionPhase::running);
    EXPECT_FALSE(m.error());
}

TEST_F(AppModelSession, LateTickPausesACountdownOrARunAndNothingElse)
{
    AppModel& m = launchDemo();
    m.start();
    run(4);
    ASSERT_EQ(m.phase(), SessionPhase::running);
    const GeneratorEngine before = m.engine();

    // Together these two calls make a tick arrive 1.5 s late, as when the computer stood still for
    // a while.
    clock.stall(1.5);
    clock.runDue();
    EXPECT_EQ(m.phase(), SessionPhase::paused);
    EXPECT_EQ(m.statusNote(), "Session interrupted");
    EXPECT_EQ(m.engine().elapsed, before.elapsed); // the long gap is never stepped

    // The same gap while paused, in the result and while idle does nothing.
    clock.stall(1.5);
    clock.runDue();
    EXPECT_EQ(m.phase(), SessionPhase::paused);

    m.resume();
    clock.stall(1.5);
    clock.runDue();
    EXPECT_EQ(m.phase(), SessionPhase::paused) << "a countdown pauses too";

    m.stop();
    clock.stall(1.5);
    clock.runDue();
    EXPECT_EQ(m.phase(), SessionPhase::idle);

    useChallenge();
    // In challenge mode 600 W is far above the band and blows the bulb, which brings the result
    // phase.
    m.setDemoWatts(600);
    m.start();
    ASSERT_TRUE(runUntil([&] { return m.phase() == SessionPhase::result; }, 20));
    clock.stall(1.5);
    clock.runDue();
    EXPECT_EQ(m.phase(), SessionPhase::result);
}

TEST_F(AppModelSession, ScriptStepsRunOnVirtualTimeCountedFromLaunch)
{
    // The start at 1 s has the round running from 4 s, so the pause at 8 s meets a run and the
    // stop at 12 s meets a pause.
    AppModel& m = launchDemo({QStringLiteral("--demo-script=1:start,8:pause,10:180,12:stop")});
    const double launched = clock.now();

    run(0.99);
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    run(0.01);
    EXPECT_EQ(m.phase(), SessionPhase::countdown);
    EXPECT_NEAR(clock.now(), launched + 1, 1e-9);

    run(6.99);
    EXPECT_EQ(m.phase(), SessionPhase::running);
    run(0.01);
    EXPECT_EQ(m.phase(), SessionPhase::paused);
    EXPECT_FALSE(m.statusNote());

    run(1.99);
    // 145 W is the demo's own value until the step at 10 s replaces it.
    EXPECT_EQ(m.demoWatts(), 145);
    run(0.01);
    EXPECT_EQ(m.demoWatts(), 180);

    run(2);
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_EQ(phases.last(), SessionPhase::idle);
}

TEST_F(AppModelSession, ScriptSkipsBrokenStepsAndCommandsTheirTargetsRefuse)
{
    // The steps are out of time order, and several are broken: one is empty, x and nan are no
    // usable times, one has a time without a command and one a command without a time. The good
    // ones run at their own times, whatever their place in the list.
    AppModel& m = launchDemo({QStringLiteral("--demo-script=2:start,,x:stop,3:,:pause,5:stop,3:rattle,4: 140,4:-20,"
                                             "nan:challenge,6:challenge")});
    run(2);
    EXPECT_EQ(phases, (QList{SessionPhase::starting, SessionPhase::countdown}));
    run(1);
    EXPECT_EQ(m.rattleTestUntil(), 0) << "no rattle test during a session";
    run(1);
    EXPECT_EQ(m.demoWatts(), 0) << "a number below 0 sets 0; one with a leading space nothing";
    run(1);
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_FALSE(phases.contains(SessionPhase::paused));
    EXPECT_EQ(phases.last(), SessionPhase::idle);

    // Still free at 5 s, so the step with nan was dropped rather than run at once.
    EXPECT_EQ(m.settings().mode, GeneratorMode::free);
    run(1);
    EXPECT_EQ(m.settings().mode, GeneratorMode::challenge);
    // A mode set by the script is stored like any other change of the settings.
    const std::optional<QByteArray> stored = preferences.data(QStringLiteral("generatorSettings"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(GeneratorSettings::fromJson(*stored).settings->mode, GeneratorMode::challenge);
}

TEST_F(AppModelSession, DemoWattsAreFedFiveTimesASecondAndFollowTheAutomaticPedal)
{
    AppModel& m = launchDemo();
    m.setAutomaticDemo(true);
    // Lets the first automatic sample pass before the slots are connected.
    run(0.2);
    QList<double> samples;
    QList<double> times;
    QObject::connect(&m, &AppModel::demoWattsChanged, [&] {
        samples.append(m.demoWatts());
        times.append(clock.now());
    });
    int wattsChanges = 0;
    QObject::connect(&m, &AppModel::wattsChanged, [&] { ++wattsChanges; });

    // 2 s at five samples a second gives ten, each with one change of the filtered watts.
    run(2);
    ASSERT_EQ(samples.size(), 10);
    EXPECT_EQ(wattsChanges, 10);
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // The pedal is a sine of the clock's time, between 45 and 205 W. At 1000.4 s it is 125 +
        // 80 * sin(166.73), about 107 W.
        EXPECT_DOUBLE_EQ(samples[i], std::max(0.0, 125 + 80 * std::sin(times[i] / 6)));
        if (i > 0) {
            EXPECT_NEAR(times[i] - times[i - 1], 0.2, 1e-9);
        }
    }
    // Between samples the smoothed watts lag the pedal; at rest they settle on it.
    m.setAutomaticDemo(false);
    // The target now stands still, and 5 s is enough for the filter to close in to within 0.01 W.
    run(5);
    EXPECT_NEAR(m.watts(), m.demoWatts(), 0.01);
}

TEST_F(AppModelSession, SleepAndStreamFailurePauseASessionWithTheirNotes)
{
    AppModel& m = launchDemo();
    m.start();
    run(4);
    // The signal is handled directly, so the pause is there without moving the clock.
    emit sleep.willSleep();
    EXPECT_EQ(m.phase(), SessionPhase::paused);
    EXPECT_EQ(m.statusNote(), "Your computer went to sleep");

    // A finished round keeps its result, and still gets the note and the banner.
    m.stop();
    useChallenge();
    m.setDemoWatts(600);
    m.start();
    ASSERT_TRUE(runUntil([&] { return m.phase() == SessionPhase::result; }, 20));
    m.streamFailed(QStringLiteral("The light stream stopped: gone"));
    EXPECT_EQ(m.phase(), SessionPhase::result);
    EXPECT_EQ(m.statusNote(), "Light connection lost");
    EXPECT_EQ(m.error(), "The light stream stopped: gone");

    m.stop();
    // Clears the banner of the failure above, so an error seen afterwards could come from the late
    // call alone.
    m.setError(std::nullopt);
    m.streamFailed(QStringLiteral("late"));
    EXPECT_FALSE(m.error()) << "ignored while idle";
}

TEST_F(AppModelSession, SoundSwitchedOffPostsNoCuesAndSilencesAtOnce)
{
    AppModel& m = launchDemo();
    sound.levels.clear();
    const int stops = sound.stops;
    m.setSoundEnabled(false);
    EXPECT_EQ(preferences.boolean(QStringLiteral("soundEnabled")), false);
    // One pair of zeros and one stop, sent by the switch itself without waiting for a tick.
    EXPECT_EQ(sound.levels, (QList{RecordingSound::Levels{0, 0}}));
    EXPECT_EQ(sound.stops, stops + 1);

    useChallenge();
    m.setDemoWatts(600);
    sound.levels.clear();
    m.start();
    // A whole round with countdown, overload and blow-out, which with the sound on would post
    // tick, go and poof cues.
    ASSERT_TRUE(runUntil([&] { return m.phase() == SessionPhase::result; }, 20));
    EXPECT_TRUE(sound.cues.isEmpty());
    EXPECT_TRUE(sound.levels.isEmpty()) << "no level is set while the sound is off";
}

TEST_F(AppModelSession, ReduceMotionStepsTheEngineGentlyWithoutTouchingTheSettings)
{
    // Underpowered: the flicker dims the lamp, unless effects are gentle.
    const auto brightnessAfterARun = [this](bool reduce) {
        // The old model goes before the preference changes, so the new one meets the value at its
        // launch and the old one never sees it change.
        model.reset();
        motion.set(reduce);
        AppModel& m = launchDemo();
        GeneratorSettings s = m.settings();
        s.smoothing = 0;
        s.sputter = 1;
        m.setSettings(s);
        m.setDemoWatts(20);
        m.start();
        // Past the 3 s countdown, so the 25 samples below, one for each tick, come from the
        // running round.
        run(3.5);
        QList<double> seen;
        for (int i = 0; i < 25; ++i) {
            run(0.04);
            seen.append(m.brightness());
        }
        // Both runs share the preferences. Had the first one saved gentle effects, the second
        // would be gentle too.
        EXPECT_FALSE(m.settings().gentleEffects);
        return seen;
    };
    const QList<double> gentle = brightnessAfterARun(true);
    const QList<double> flickering = brightnessAfterARun(false);
    EXPECT_NE(gentle, flickering);
    // Gentle means a flat line here: the lowest and the highest sample are the same.
    EXPECT_EQ(*std::min_element(gentle.begin(), gentle.end()), *std::max_element(gentle.begin(), gentle.end()));
}

TEST_F(AppModelSession, PrepareToQuitStopsTheSessionAndRefusesWhatFollows)
{
    AppModel& m = launchDemo();
    m.start();
    run(4);
    m.startRattleTest();

    bool done = false;
    // The lambda captures nothing and takes both references as parameters, which are kept in the
    // coroutine's frame. Captures would live in the temporary lambda and be gone after the first
    // suspension.
    [](AppModel& model, bool& finished) -> QCoro::Task<> {
        co_await model.prepareToQuit();
        finished = true;
    }(m, done);
    run(0.1);
    EXPECT_TRUE(done);
    EXPECT_TRUE(m.quitting());
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_FALSE(activity.held);
    EXPECT_FALSE(m.canStart());
    EXPECT_FALSE(m.canChangeDemo());
    EXPECT_TRUE(m.busyForUpdates());
    m.start();
    // No session is running any more, so it is the quitting that refuses the rattle test.
    m.startRattleTest();
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_EQ(m.rattleTestUntil(), 0);
}

} // namespace

TEST_F(AppModelSession, GoShowsForItsMomentAfterTheCountdownAndTheTickClearsIt)
{
    AppModel& m = launchDemo();
    m.setDemoWatts(150);
    run(0.2);
    QSignalSpy changes(&m, &AppModel::showsGoChanged);
    const double t0 = clock.now();
    m.start();
    run(2.99);
    EXPECT_FALSE(m.showsGo());
    run(0.01);
    ASSERT_EQ(m.phase(), SessionPhase::running);
    EXPECT_TRUE(m.showsGo());
    EXPECT_EQ(changes.size(), 1);
    // Just short of goUntil, 3.8 s after the start. The 0.05 s that follow reach 3.84 s and so
    // cover the tick at 3.80 s and the next one, in case rounding puts goUntil a hair later.
    runUntil([&] { return clock.now() >= t0 + 3.79; });
    EXPECT_TRUE(m.showsGo());
    // The first tick at or past goUntil clears it: no view has to look at the time.
    run(0.05);
    EXPECT_FALSE(m.showsGo());
    // Once on and once off: the ticks in between announce nothing.
    EXPECT_EQ(changes.size(), 2);

    // A pause during the moment ends it at once.
    m.pause();
    m.resume();
    // Past the countdown but well inside the 0.8 s, so it is the pause that ends the moment.
    run(3.05);
    ASSERT_EQ(m.phase(), SessionPhase::running);
    ASSERT_TRUE(m.showsGo());
    m.pause();
    EXPECT_FALSE(m.showsGo());
}
