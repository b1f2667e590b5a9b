#include "App/AppModel.h"
#include "Platform/DesktopProcessActivity.h"
#include "Platform/LogindSleepNotifier.h"
#include "Platform/PortalMotionPreference.h"

#include "support/FakeBleCentral.h"
#include "support/FakeBonjourBrowser.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"
#include "support/PrivateBus.h"
#include "support/RecordingSound.h"

#include <QDBusVariant>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// idleBlocks() compares this text in full, so it has to change together with the reason the
// application gives to logind.
const QString reason = QStringLiteral("Keep the generator's light stream running during a session");

// The real controller in a demo launch on virtual time, with the real desktop layers on private buses:
// logind on the system bus, the desktop portal on the session bus.
class DesktopServicesSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Where no private bus can be started the test is skipped, not failed. Once the buses run,
        // a logind mock that does not start is a real failure.
        for (PrivateBus* bus : {&m_session, &m_system})
            if (const auto why = bus->start())
                GTEST_SKIP() << "no private bus: " << why->toStdString();
        ASSERT_TRUE(m_system.startTemplate(logind, QStringLiteral("logind"))) << m_system.error().toStdString();
    }

    // The model is built on the three services, so it has to go before them. All of them go while
    // the private buses still run. After a skipped set-up the pointers are empty and the resets do
    // nothing.
    void TearDown() override
    {
        model.reset();
        motion.reset();
        sleep.reset();
        activity.reset();
    }

    // Publishes the one desktop setting that the motion preference is tested with. Call it before
    // the launch, so the value is already there when the preference object is created.
    void startPortal(bool animations)
    {
        ASSERT_TRUE(
            m_session.startTemplate(portal, QStringLiteral("desktop_portal.py"),
                                    {{QStringLiteral("settings"),
                                      QJsonObject{{QStringLiteral("org.gnome.desktop.interface"),
                                                   QJsonObject{{QStringLiteral("enable-animations"), animations}}}}}}))
            << m_session.error().toStdString();
    }

    AppModel& launchDemo() { return launchDemoOn(m_session.connection(), m_system.connection()); }

    // Takes the buses as arguments so that a test can pass connections that lead nowhere. Call it
    // once per test: a second call would replace the services while the earlier model was still
    // built on them.
    AppModel& launchDemoOn(const QDBusConnection& sessionBus, const QDBusConnection& systemBus)
    {
        activity = std::make_unique<DesktopProcessActivity>(sessionBus, systemBus);
        sleep = std::make_unique<LogindSleepNotifier>(systemBus);
        motion = std::make_unique<PortalMotionPreference>(sessionBus);
        AppServices::Hue hue;
        // No saved Bridge: a demo launch never asks, and nothing else is.
        hue.loadSaved = [](std::optional<QString>, CancelToken) -> QCoro::Task<HueReconnector::Outcome> {
            co_return std::optional<HueReconnector::Connection>();
        };
        model = std::make_unique<AppModel>(AppServices{
            .clock = clock,
            .preferences = preferences,
            .makeCentral = [this] { return std::make_unique<FakeBleCentral>(&clock); },
            .browser = std::make_unique<FakeBonjourBrowser>(),
            .hue = std::move(hue),
            .sound = sound,
            .activity = *activity,
            .sleep = *sleep,
            .motion = *motion,
            .dataLocation = data.path(),
            .arguments = {QStringLiteral("glowmill"), QStringLiteral("--demo")},
            .demoLamps = std::nullopt,
        });
        return *model;
    }

    // Moves virtual time in ticks, letting the buses' real events in between.
    void run(double seconds)
    {
        // Each step is at most 0.04 s, so run(0.2) makes five and a shorter remainder becomes a
        // smaller last step. The 1e-9 margin keeps a rounding remainder from adding a further,
        // tiny step.
        const double end = clock.now() + seconds;
        while (clock.now() + 1e-9 < end) {
            clock.advance(std::min(0.04, end - clock.now()));
            QCoreApplication::processEvents();
        }
    }

    // Filters on the reason as well as on kind and mode, so a block taken for another purpose is
    // not counted.
    int idleBlocks()
    {
        int count = 0;
        for (const ListedInhibitor& inhibitor : logindInhibitors(m_system))
            count += inhibitor.what == QLatin1String("idle") && inhibitor.mode == QLatin1String("block") &&
                     inhibitor.why == reason;
        return count;
    }

    int sleepDelays()
    {
        int count = 0;
        for (const ListedInhibitor& inhibitor : logindInhibitors(m_system))
            count += inhibitor.what == QLatin1String("sleep") && inhibitor.mode == QLatin1String("delay");
        return count;
    }

    // Members are destroyed in reverse order, so the buses, declared first, outlast everything
    // that talks over them.
    PrivateBus m_session;
    PrivateBus m_system;
    ManualClock clock{1000.0};
    MemoryPreferences preferences;
    RecordingSound sound;
    QTemporaryDir data;
    std::unique_ptr<DesktopProcessActivity> activity;
    std::unique_ptr<LogindSleepNotifier> sleep;
    std::unique_ptr<PortalMotionPreference> motion;
    std::unique_ptr<AppModel> model;
};

TEST_F(DesktopServicesSession, HoldsOffIdleFromTheStartToTheEndOfTheCleanup)
{
    AppModel& m = launchDemo();
    run(0.2);
    ASSERT_TRUE(m.canStart());
    EXPECT_EQ(idleBlocks(), 0);

    m.start();
    // This wait does not advance the manual clock, so the inhibitor has to be taken by the start
    // itself and not by some later tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 1; }, 20000));
    run(4);
    ASSERT_EQ(m.phase(), SessionPhase::running);
    EXPECT_EQ(idleBlocks(), 1);

    // Whatever the cleanup still does, the inhibitor is listed until the phase is back at idle.
    bool listedUntilIdle = true;
    QObject::connect(&m, &AppModel::phaseChanged, [&] {
        // Asks logind from inside the signal, at the moment the phase changes. The chained
        // condition keeps a single miss from being covered up by a later success.
        if (m.phase() == SessionPhase::stopping)
            listedUntilIdle = listedUntilIdle && idleBlocks() == 1;
    });
    m.stop();
    // Each poll also moves the clock by 0.04 s, so that cleanup work waiting on virtual time can
    // come due.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            run(0.04);
            return m.phase() == SessionPhase::idle;
        },
        20000));
    EXPECT_TRUE(listedUntilIdle);
    // The release travels over the bus and may be listed slightly after the phase turns idle,
    // hence a wait and not a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 0; }, 20000)) << "released by the cleanup";
}

TEST_F(DesktopServicesSession, PrepareForSleepPausesARunningSessionBeforeTheComputerSleeps)
{
    AppModel& m = launchDemo();
    // Both ends have to agree before the signal is sent: logind lists the delay, and the notifier
    // knows that it holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 1 && sleep->holdsDelay(); }, 20000));
    run(0.2);
    m.start();
    run(4);
    ASSERT_EQ(m.phase(), SessionPhase::running);

    // Connected after the controller's own receiver, so this runs once the controller's has returned.
    SessionPhase phaseWhileDelayed = SessionPhase::running;
    // No count can be -1, so this value left in place would show that the signal never arrived.
    int delaysWhilePausing = -1;
    QObject::connect(sleep.get(), &SleepNotifier::willSleep, [&] {
        phaseWhileDelayed = m.phase();
        delaysWhilePausing = sleepDelays();
    });
    // The argument true announces the sleep; the same signal with false, further down, reports the
    // wake-up.
    ASSERT_TRUE(m_system.emitSignal(logind, QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                    QStringLiteral("b"), {true}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.phase() == SessionPhase::paused; }, 20000));
    EXPECT_EQ(m.statusNote(), QStringLiteral("Your computer went to sleep"));
    // These two values were taken while the signal was being handled. Phase paused with one delay
    // still listed proves the order: first the pause, then the release that lets the computer
    // sleep.
    EXPECT_EQ(phaseWhileDelayed, SessionPhase::paused) << "paused while logind still waited";
    EXPECT_EQ(delaysWhilePausing, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 0; }, 20000)) << "the sleep goes ahead after the pause";

    ASSERT_TRUE(m_system.emitSignal(logind, QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                    QStringLiteral("b"), {false}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 1; }, 20000)) << "ready for the next sleep";
    EXPECT_EQ(m.phase(), SessionPhase::paused) << "waking does not resume by itself";
}

TEST_F(DesktopServicesSession, AnimationsOffOnTheDesktopMakeTheEffectsGentleAndBack)
{
    startPortal(false);
    AppModel& m = launchDemo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion->reduceMotion(); }, 20000));
    GeneratorSettings s = m.settings();
    // No smoothing, full sputter and only 20 watts give a flicker that is there to be suppressed.
    // Without it, a steady brightness would prove nothing about gentle effects.
    s.smoothing = 0;
    s.sputter = 1;
    m.setSettings(s);
    m.setDemoWatts(20);
    run(0.2);
    m.start();
    run(3.5);
    ASSERT_EQ(m.phase(), SessionPhase::running);

    // Underpowered: the flicker dims the lamp from tick to tick, unless the effects are gentle.
    const auto brightnessOverASecond = [&] {
        QList<double> seen;
        for (int i = 0; i < 25; ++i) {
            run(0.04);
            seen.append(m.brightness());
        }
        const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
        return std::pair{*low, *high};
    };
    auto [low, high] = brightnessOverASecond();
    EXPECT_EQ(low, high) << "gentle while the desktop has animations off";
    // The desktop's wish acts on the output only and is not written into the settings, so it can
    // be withdrawn without a trace.
    EXPECT_FALSE(m.settings().gentleEffects) << "the player's own settings are left alone";

    // The extra QDBusVariant makes the value travel as a D-Bus variant instead of a bare boolean.
    ASSERT_TRUE(m_session
                    .mock(portal, portalPath, QStringLiteral("SetSetting"),
                          {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                           QVariant::fromValue(QDBusVariant(true))})
                    .type() == QDBusMessage::ReplyMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion->reduceMotion(); }, 20000));
    // Settings and watts are unchanged since the first measurement, so the desktop's switch is the
    // only thing that can have brought the flicker back.
    std::tie(low, high) = brightnessOverASecond();
    EXPECT_LT(low, high) << "flickering again once animations are back on";
}

// Without any bus a whole session runs, each desktop service simply absent.
TEST_F(DesktopServicesSession, ASessionRunsWithoutAnyBus)
{
    QTemporaryDir dir;
    // The address points into a new, empty directory where no socket can exist. The connection has
    // a name of its own, so it is kept apart from Qt's shared bus connections.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus-here")), QStringLiteral("glowmill-no-bus"));
    ASSERT_FALSE(none.isConnected());
    AppModel& m = launchDemoOn(none, none);
    run(0.2);
    ASSERT_TRUE(m.canStart());
    m.start();
    run(4);
    EXPECT_EQ(m.phase(), SessionPhase::running);
    EXPECT_FALSE(motion->reduceMotion());
    m.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            run(0.04);
            return m.phase() == SessionPhase::idle;
        },
        20000));
    // The private logind from SetUp is still running, so it can be asked whether anything reached
    // it after all.
    EXPECT_EQ(idleBlocks(), 0) << "nothing reached the private logind";
}

} // namespace
