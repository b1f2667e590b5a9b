/*
 * Builds the bus-backed services on a connection that never opened and calls them as usual. The
 * calls must return without failing, the queries give their neutral answers, and the announcer
 * stays silent while its screen reader is not running.
 */
#include "Platform/Announcer.h"
#include "Platform/AtSpiScreenReader.h"
#include "Platform/DesktopProcessActivity.h"
#include "Platform/LogindSleepNotifier.h"
#include "Platform/PortalMotionPreference.h"

#include "support/FakeSpeechEngine.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Without any bus every service is simply absent: nothing held, nothing announced, motion allowed.
TEST(NoBusTest, EveryServiceIsAbsentAndNothingFails)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("glowmill-no-bus");
    // The path lies in a new, empty folder, so no bus can be listening there and connecting fails.
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus-here")), name);
    ASSERT_FALSE(none.isConnected());

    DesktopProcessActivity activity(none, none);
    LogindSleepNotifier sleep(none);
    PortalMotionPreference motion(none);
    AtSpiScreenReader screenReader(none);
    FakeSpeechEngine speech;
    Announcer announcer(screenReader, speech);

    activity.begin(QStringLiteral("Keep the generator's light stream running during a session"));
    QTest::qWait(100);
    activity.end();
    announcer.announce(QStringLiteral("3"));
    EXPECT_FALSE(sleep.holdsDelay());
    EXPECT_FALSE(motion.reduceMotion());
    EXPECT_FALSE(screenReader.running());
    EXPECT_TRUE(speech.spoken.isEmpty());
    // Named connections stay registered with Qt until removed by name.
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
