/*
 * Runs the central that works through BlueZ against an adapter folder the test supplies, so its
 * answers don't depend on the machine's real adapters. A test builds a central, lets the event
 * loop run until the first state report, then checks that state, the answers to requests, or the
 * text a TrainerConnection makes of it. Where a test presumes that BlueZ is absent, it first asks
 * the system bus and skips itself if the service is there.
 */
#include "Connections/TrainerConnection/QtBleCentral.h"
#include "Connections/TrainerConnection/TrainerConnection.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The real central on this machine, which has no Bluetooth adapter and no BlueZ: it must say so with
// the right text, and neither crash nor hang whatever it is asked.
namespace {

// The order of the checks matters: interface() is tested for null before it is used, and the
// service is asked for only on a connected bus.
bool bluezRuns()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered("org.bluez").value();
}

// Must be called before the event loop has run, or the first report could be missed. After ten
// seconds without a report the expectation fails, but the current state is still returned and the
// caller goes on.
BleCentralState firstReport(QtBleCentral& central)
{
    QSignalSpy reported(&central, &BleCentral::stateChanged);
    EXPECT_TRUE(reported.isEmpty()); // never inside the constructor
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 10'000));
    return central.state();
}

TEST(QtBleCentral, NoAdapterIsReportedAsUnsupported)
{
    if (bluezRuns())
        GTEST_SKIP() << "BlueZ runs here: its adapters decide";
    QTemporaryDir noAdapters;
    QtBleCentral central(noAdapters.path());
    EXPECT_EQ(firstReport(central), BleCentralState::unsupported);
}

TEST(QtBleCentral, AdapterWithoutBlueZAsksForTheService)
{
    if (bluezRuns())
        GTEST_SKIP() << "BlueZ runs here";
    QTemporaryDir sysfs;
    // An entry named hci0 is enough to count as an adapter. The test stops if it can't be made,
    // since an empty folder would give the other answer, unsupported.
    ASSERT_TRUE(QDir(sysfs.path()).mkdir("hci0"));
    QtBleCentral central(sysfs.path());
    EXPECT_EQ(firstReport(central), BleCentralState::serviceUnavailable);
}

TEST(QtBleCentral, EveryRequestWithoutBluetoothIsAnsweredLaterAndNothingBreaks)
{
    if (bluezRuns())
        GTEST_SKIP() << "BlueZ runs here";
    QTemporaryDir noAdapters;
    QtBleCentral central(noAdapters.path());
    firstReport(central);
    // The spies are attached before the first request, so an answer sent from inside any of the
    // calls below would be caught.
    QSignalSpy failed(&central, &BleCentral::connectFailed);
    QSignalSpy services(&central, &BleCentral::servicesDiscovered);
    QSignalSpy writes(&central, &BleCentral::writeCompleted);
    const QString address = "F1:22:33:44:55:66";
    const BleCharacteristic c{TrainerConnection::cps, 0, TrainerConnection::power, {}};

    central.startScan({{TrainerConnection::cps}, {address}});
    central.connectPeripheral(address);
    central.discoverServices(address);
    central.discoverCharacteristics(address, TrainerConnection::cps);
    central.readValue(address, c);
    central.setNotify(address, c, true);
    central.writeValue(address, c, "x", BleWriteType::withResponse);
    central.writeValue(address, c, "x", BleWriteType::withoutResponse);
    central.cancelConnection(address);
    central.stopScan();
    EXPECT_TRUE(failed.isEmpty() && services.isEmpty() && writes.isEmpty()); // never inside the call
    EXPECT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty() && !services.isEmpty() && !writes.isEmpty(); }, 5'000));
    EXPECT_EQ(writes.size(), 1); // the write without response is answered by nothing
}

TEST(QtBleCentral, TrainerLinkOnTheRealCentralSaysThereIsNoBluetooth)
{
    if (bluezRuns())
        GTEST_SKIP() << "BlueZ runs here";
    QTemporaryDir noAdapters;
    ManualClock clock;
    MemoryPreferences preferences;
    // With a trainer saved, reconnectSaved() below has something to wait for and can't simply
    // return.
    preferences.setString("trainerID", "F1:22:33:44:55:66");
    int disconnects = 0;
    // The factory refers to the folder and runs only at the first scan, so the folder is declared
    // before the link and outlives it.
    TrainerConnection link(preferences, clock, [&] { return std::make_unique<QtBleCentral>(noAdapters.path()); });
    QObject::connect(&link, &TrainerConnection::disconnected, [&] { ++disconnects; });

    link.scan();
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.status() == "This computer has no Bluetooth LE."; }, 10'000))
        << link.status().toStdString();
    EXPECT_FALSE(link.scanning());
    EXPECT_EQ(disconnects, 1);

    link.reconnectSaved();
    link.scan();
    link.stopScan();
    // Thirty seconds is beyond both the 20 s scan limit and the 15 s connection limit, so a timer
    // wrongly started by these requests would show in the status.
    clock.advance(30.0);
    QTest::qWait(50);
    EXPECT_EQ(link.status(), "This computer has no Bluetooth LE.");
}

// Runs on every machine, so it can only demand that some state is reported, and that it isn't
// poweredOn where BlueZ is absent.
TEST(QtBleCentral, DefaultAdapterFolderGivesAnAnswerHere)
{
    QtBleCentral central;
    const BleCentralState state = firstReport(central);
    EXPECT_NE(state, BleCentralState::unknown);
    if (!bluezRuns()) {
        EXPECT_NE(state, BleCentralState::poweredOn);
    }
}

} // namespace
