// HueDiscovery against a real avahi-daemon. The daemon runs in a network namespace made by the test,
// reached over a private system bus; libdbus reads the bus address once per process and keeps it, so
// each test runs in a process of its own (ranInOwnProcess).
#include "Connections/HueDiscovery/HueDiscovery.h"

#include "Platform/SystemClock.h"
#include "support/AvahiSandbox.h"
#include "support/OwnProcess.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString unavailable =
    QStringLiteral("Discovery unavailable. Start the Avahi service, or enter the Bridge address.");

} // namespace

TEST(HueDiscoveryWithAvahi, WithoutTheDaemonSaysDiscoveryIsUnavailable)
{
    if (ranInOwnProcess())
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath("no-bus")));

    SystemClock clock;
    HueDiscovery discovery(clock);
    discovery.search();
    EXPECT_FALSE(discovery.searching());
    EXPECT_EQ(discovery.message(), unavailable);
    EXPECT_TRUE(discovery.bridges().isEmpty());
}

TEST(HueDiscoveryWithAvahi, ListsAPublishedBridgeOnceTheDaemonRuns)
{
    if (ranInOwnProcess())
        return;
    AvahiSandbox sandbox;
    if (const auto reason = sandbox.createNamespace())
        GTEST_SKIP() << "no private Avahi: " << reason->toStdString();
    ASSERT_TRUE(sandbox.startBus()) << sandbox.error().toStdString();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", sandbox.busAddress());

    SystemClock clock;
    HueDiscovery discovery(clock);

    // A bus without the daemon: the search cannot start.
    discovery.search();
    EXPECT_EQ(discovery.message(), unavailable);

    ASSERT_TRUE(sandbox.startAvahi()) << sandbox.error().toStdString();
    ASSERT_TRUE(sandbox.publish(QStringLiteral("Hue Bridge - 23BFC2"), QStringLiteral("_hue._tcp"), 443,
                                {"modelid=BSB002", "bridgeid=001788FFFE23BFC2"}))
        << sandbox.error().toStdString();
    ASSERT_TRUE(sandbox.publish(QStringLiteral("Some Printer"), QStringLiteral("_ipp._tcp"), 631, {}))
        << sandbox.error().toStdString();

    discovery.search();
    EXPECT_TRUE(discovery.searching());
    EXPECT_EQ(discovery.message(), QStringLiteral("Looking for Hue Bridges…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !discovery.bridges().isEmpty(); }, 8000))
        << discovery.message().toStdString();

    ASSERT_EQ(discovery.bridges().size(), 1);
    const BridgeAddress& bridge = discovery.bridges().first();
    EXPECT_EQ(bridge.id, QStringLiteral("001788fffe23bfc2"));
    EXPECT_TRUE(bridge.hasBridgeID());
    EXPECT_EQ(bridge.name, QStringLiteral("Hue Bridge - 23BFC2"));
    EXPECT_EQ(bridge.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(discovery.message(), QStringLiteral("1 Bridge found"));
    EXPECT_TRUE(discovery.searching());

    // The daemon going away mid-search ends it with the same message. Searching again straight from
    // that news replaces the broken connection while its own failure report is still running.
    bool searchedAgain = false;
    QObject::connect(&discovery, &HueDiscovery::messageChanged, &discovery, [&] {
        if (discovery.message() == unavailable && !searchedAgain) {
            searchedAgain = true;
            discovery.search();
        }
    });
    sandbox.stopAvahi();
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchedAgain && !discovery.searching(); }, 5000));
    EXPECT_EQ(discovery.message(), unavailable);
    EXPECT_EQ(discovery.bridges().size(), 1);

    // Once the daemon is back, the next search finds the Bridge again and updates its entry in place.
    ASSERT_TRUE(sandbox.startAvahi()) << sandbox.error().toStdString();
    ASSERT_TRUE(sandbox.publish(QStringLiteral("Hue Bridge - back"), QStringLiteral("_hue._tcp"), 443,
                                {"bridgeid=001788fffe23bfc2"}))
        << sandbox.error().toStdString();
    discovery.search();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return discovery.bridges().first().name == QStringLiteral("Hue Bridge - back"); }, 8000))
        << discovery.message().toStdString();
    EXPECT_EQ(discovery.bridges().size(), 1);
    EXPECT_EQ(discovery.message(), QStringLiteral("1 Bridge found"));
}
