/*
 * Drives the sleep notifier against a mock logind on a private bus. The tests wait until logind
 * lists the notifier's delay lock and then emit PrepareForSleep: true should announce the sleep
 * and release the lock, false should take a new one. The outcome is checked from both ends, by the
 * notifier's own state and signal and by the locks logind lists. Answers arrive asynchronously, so
 * expectations are polled with a long timeout or ordered by a round trip.
 */
#include "Platform/LogindSleepNotifier.h"

#include "support/PrivateBus.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");

class LogindSleepNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // start() hands back a reason when it fails; a machine that cannot run a private bus skips
        // these tests instead of failing them.
        if (const auto reason = m_system.start())
            GTEST_SKIP() << "no private bus: " << reason->toStdString();
        ASSERT_TRUE(m_system.startTemplate(logind, QStringLiteral("logind"))) << m_system.error().toStdString();
    }

    // Asks the mock afresh on each call, so it can be polled. The mode check runs on every poll
    // too, so a blocking lock seen by any of them fails the test.
    int sleepDelays()
    {
        int count = 0;
        for (const ListedInhibitor& inhibitor : logindInhibitors(m_system)) {
            EXPECT_NE(inhibitor.mode, QStringLiteral("block")) << "sleep is only ever delayed, never blocked";
            // Adds 1 or 0: a lock on something other than sleep, or in another mode, is not
            // counted.
            count += inhibitor.what == QLatin1String("sleep") && inhibitor.mode == QLatin1String("delay");
        }
        return count;
    }

    bool prepareForSleep(const QString& sender, bool start)
    {
        return m_system.emitSignal(sender, logindPath, manager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                                   {start});
    }

    PrivateBus m_system;
};

TEST_F(LogindSleepNotifierTest, AnnouncesSleepWhileHoldingTheDelayAndTakesItAgainOnWaking)
{
    LogindSleepNotifier notifier(m_system.connection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 1 && notifier.holdsDelay(); }, 20000));

    int announced = 0;
    // No count can be -1, so a receiver that never ran cannot pass for one that saw no lock.
    int delaysSeenByReceiver = -1;
    QObject::connect(&notifier, &SleepNotifier::willSleep, [&] {
        ++announced;
        // logind still waits for us while the receiver runs.
        delaysSeenByReceiver = sleepDelays();
    });

    ASSERT_TRUE(prepareForSleep(logind, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced == 1; }, 20000));
    EXPECT_EQ(delaysSeenByReceiver, 1);
    EXPECT_FALSE(notifier.holdsDelay());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 0; }, 20000)) << "released once the receivers returned";

    ASSERT_TRUE(prepareForSleep(logind, false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 1 && notifier.holdsDelay(); }, 20000))
        << "taken again after waking";
    EXPECT_EQ(announced, 1) << "waking is not announced";

    ASSERT_TRUE(prepareForSleep(logind, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced == 2 && sleepDelays() == 0; }, 20000)) << "the next sleep too";
}

TEST_F(LogindSleepNotifierTest, IgnoresSleepSignalsFromAnyoneButLogind)
{
    ASSERT_TRUE(m_system.startObject(QStringLiteral("org.example.Stranger"), logindPath, manager))
        << m_system.error().toStdString();
    LogindSleepNotifier notifier(m_system.connection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 1; }, 20000));
    QSignalSpy announced(&notifier, &SleepNotifier::willSleep);

    ASSERT_TRUE(prepareForSleep(QStringLiteral("org.example.Stranger"), true));
    // The bus keeps the order: the stranger's signal arrives before logind's.
    ASSERT_TRUE(prepareForSleep(logind, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() >= 1; }, 20000));
    // One announcement could come from either signal; the round trip gives a second one time to
    // arrive before the count is taken.
    ASSERT_TRUE(m_system.roundTrip(logind));
    EXPECT_EQ(announced.size(), 1);
}

TEST_F(LogindSleepNotifierTest, TakesTheDelayFromALogindThatStartsLaterOrRestarts)
{
    ASSERT_TRUE(m_system.stopService(logind));
    LogindSleepNotifier notifier(m_system.connection());
    ASSERT_TRUE(m_system.roundTrip(QStringLiteral("org.freedesktop.DBus")));
    EXPECT_FALSE(notifier.holdsDelay());

    ASSERT_TRUE(m_system.startTemplate(logind, QStringLiteral("logind")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 1; }, 20000));

    ASSERT_TRUE(m_system.stopService(logind));
    ASSERT_TRUE(m_system.startTemplate(logind, QStringLiteral("logind")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sleepDelays() == 1; }, 20000)) << "a restarted logind gets a new delay";
    // Made after the restart, so it counts only what is announced under the new logind.
    QSignalSpy announced(&notifier, &SleepNotifier::willSleep);
    ASSERT_TRUE(prepareForSleep(logind, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced.size() == 1; }, 20000)) << "and is listened to";
}

} // namespace
