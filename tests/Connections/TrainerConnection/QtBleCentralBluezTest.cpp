/*
 * Runs the Qt Bluetooth central, and at the end the whole trainer link on top of it, against a
 * mocked BlueZ service. The tests change the mock from the trainer's side, such as by powering the
 * adapter off, refusing a request or losing the link, and wait for the central's signals. The
 * other direction is checked in the mock's own record of scans, connections, notifications and
 * writes. Everything is asynchronous and in real time, so spies are set up before the request they
 * watch and conditions are polled with a limit. Characteristics can only be looked up after the
 * fixture's connectTrainer() has collected them.
 */
#include "Connections/RoadFeel/RoadFeelChannel.h"
#include "Connections/TrainerConnection/QtBleCentral.h"
#include "Connections/TrainerConnection/TrainerConnection.h"
#include "GeneratorCore/RoadFeel/FECRoadFeel.h"
#include "Platform/SystemClock.h"
#include "support/MemoryPreferences.h"
#include "support/MockBluez.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The real central on Qt Bluetooth against BlueZ mocked on a private system bus: every answer here
// travels through Qt's BlueZ D-Bus backend, as it does on a user's machine.
namespace {

const QString kickr = QStringLiteral("F1:22:33:44:55:66");
const QBluetoothUuid manufacturer{quint16(0x2A29)};
constexpr int waitLimit = 20'000; // ms; generous, for a loaded machine

// The mock and the adapter folder are members while each test holds its central as a local
// variable, so the central is destroyed first and both are still there while it shuts down.
class QtBleCentralBluezTest : public ::testing::Test {
protected:
    // A kernel adapter folder listing hci0, so that BlueZ's absence reads as the service missing.
    void SetUp() override { ASSERT_TRUE(QDir(sysfs.path()).mkdir("hci0")); }

    // Kept apart from SetUp() because some tests need the central to exist before BlueZ does, or
    // the adapter to come later.
    void startBluez(bool withAdapter = true)
    {
        ASSERT_TRUE(bluez.start()) << "python3-dbusmock did not come up";
        if (withAdapter)
            bluez.addAdapter();
    }
    // The spy is attached right after construction, and the state test relies on the first state
    // being reported later than that, from the event loop.
    std::unique_ptr<QtBleCentral> makeCentral()
    {
        auto central = std::make_unique<QtBleCentral>(sysfs.path());
        stateSpy = std::make_unique<QSignalSpy>(central.get(), &BleCentral::stateChanged);
        return central;
    }
    // qWaitFor() runs the event loop between checks, which the D-Bus answers need to arrive. It
    // returns as soon as the state matches, so the long limit costs time only on failure.
    static bool waitForState(const BleCentral& central, BleCentralState state)
    {
        return QTest::qWaitFor([&] { return central.state() == state; }, waitLimit);
    }
    // Connected, its services and the characteristics of `services` discovered.
    void connectTrainer(QtBleCentral& central, const QList<QBluetoothUuid>& services)
    {
        // GoogleTest's ASSERT macros need a function that returns void, so the results are left in
        // discoveredServices instead of being returned.
        QSignalSpy connected(&central, &BleCentral::connected);
        QSignalSpy discovered(&central, &BleCentral::servicesDiscovered);
        QSignalSpy characteristics(&central, &BleCentral::characteristicsDiscovered);
        central.connectPeripheral(kickr);
        // wait() only sees signals sent while it runs. The second test accepts a connection that
        // was reported before the wait began.
        ASSERT_TRUE(connected.wait(waitLimit) || !connected.isEmpty());
        central.discoverServices(kickr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !discovered.isEmpty(); }, waitLimit));
        for (const QBluetoothUuid& s : services) {
            central.discoverCharacteristics(kickr, s);
            // Services are asked for one at a time, and takeFirst() empties the spy again, so each
            // round waits for its own answer. The list therefore ends up in the order of
            // `services`.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !characteristics.isEmpty(); }, waitLimit));
            const BleService service = characteristics.takeFirst().at(1).value<BleService>();
            ASSERT_TRUE(service.characteristics.has_value());
            discoveredServices.append(service);
        }
    }
    // Gives the first match in the order of discovery. The optional list can be dereferenced
    // because connectTrainer() only stores services whose characteristics are present.
    BleCharacteristic characteristic(const QBluetoothUuid& uuid) const
    {
        for (const BleService& s : discoveredServices) {
            for (const BleCharacteristic& c : *s.characteristics) {
                if (c.uuid == uuid)
                    return c;
            }
        }
        // ASSERT can't be used in a function that returns a value, so a missing characteristic is
        // recorded as a failure and an empty one is returned.
        ADD_FAILURE() << "no characteristic " << uuid.toString().toStdString();
        return {};
    }

    QTemporaryDir sysfs;
    MockBluez bluez;
    std::unique_ptr<QSignalSpy> stateSpy;
    // Grows with each connectTrainer() call, so a test that connects twice has to clear it in
    // between.
    QList<BleService> discoveredServices;
};

TEST_F(QtBleCentralBluezTest, BlueZComingAndGoingAndItsAdapterDecideTheState)
{
    // The central comes first here, with no BlueZ on the bus, so that the missing service is the
    // first state it reports.
    auto central = makeCentral();
    EXPECT_TRUE(waitForState(*central, BleCentralState::serviceUnavailable));

    startBluez(false); // BlueZ without an adapter
    EXPECT_TRUE(waitForState(*central, BleCentralState::unsupported));
    bluez.addAdapter();
    EXPECT_TRUE(waitForState(*central, BleCentralState::poweredOn));
    bluez.removeAdapter(); // the dongle unplugged and plugged in again
    EXPECT_TRUE(waitForState(*central, BleCentralState::unsupported));
    bluez.addAdapter();
    EXPECT_TRUE(waitForState(*central, BleCentralState::poweredOn));
    bluez.stop();
    EXPECT_TRUE(waitForState(*central, BleCentralState::serviceUnavailable));
    startBluez(); // BlueZ restarted
    EXPECT_TRUE(waitForState(*central, BleCentralState::poweredOn));

    // Each change reported once, in order.
    QList<BleCentralState> reported;
    // The comparison goes by position, so a state reported twice shows up too: a second
    // serviceUnavailable at the start would sit where unsupported is expected.
    for (const QList<QVariant>& s : *stateSpy)
        reported.append(s.at(0).value<BleCentralState>());
    // (The restarted mock owns its name a moment before its adapter exists: unsupported may come between.)
    EXPECT_EQ(reported.mid(0, 6),
              (QList<BleCentralState>{BleCentralState::serviceUnavailable, BleCentralState::unsupported,
                                      BleCentralState::poweredOn, BleCentralState::unsupported,
                                      BleCentralState::poweredOn, BleCentralState::serviceUnavailable}));
}

TEST_F(QtBleCentralBluezTest, AdapterPoweredOffEndsTheScanAndTheLink)
{
    startBluez();
    bluez.addTrainer(kickr, "KICKR CORE 5A1B", -60);
    auto central = makeCentral();
    ASSERT_TRUE(waitForState(*central, BleCentralState::poweredOn));
    // An empty list connects and discovers the services but asks for no characteristics, which is
    // all this test needs.
    connectTrainer(*central, {});
    central->startScan({{TrainerConnection::cps}, {}});
    // Waits until BlueZ itself is scanning. Otherwise the adapter could be switched off before the
    // scan had begun, and its end would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bluez.discovering(); }, waitLimit));

    bluez.setPowered(false);
    EXPECT_TRUE(waitForState(*central, BleCentralState::poweredOff));
    // Asked of the mock and not of the central: the scan and the connection have to be over in
    // BlueZ, not just forgotten on this side.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bluez.discovering() && !bluez.connected(kickr); }, waitLimit));

    bluez.setPowered(true);
    EXPECT_TRUE(waitForState(*central, BleCentralState::poweredOn));
}

TEST_F(QtBleCentralBluezTest, ScanReportsMatchingTrainersWithNameAndSignalUntilStopped)
{
    startBluez();
    auto central = makeCentral();
    ASSERT_TRUE(waitForState(*central, BleCentralState::poweredOn));
    QSignalSpy discovered(central.get(), &BleCentral::discovered);
    central->startScan({{TrainerConnection::cps}, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bluez.discovering(); }, waitLimit));

    // Added before the trainer, so without the filter the headphones would be the first device
    // reported and the checks below would fail on them.
    bluez.addOtherDevice("00:11:22:33:44:55", "Headphones");
    bluez.addTrainer(kickr, "KICKR CORE 5A1B", -58);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !discovered.isEmpty(); }, waitLimit));
    const auto first = discovered.takeFirst().at(0).value<BleAdvertisement>();
    EXPECT_EQ(first.address, kickr);
    EXPECT_EQ(first.name, "KICKR CORE 5A1B");
    EXPECT_EQ(first.rssi, -58);
    EXPECT_TRUE(first.services.contains(TrainerConnection::cps));

    // Each further advertisement gives its fresh signal strength.
    bluez.advertise(kickr, -71);
    // Looks at the latest report, because others with the old signal strength may still arrive
    // before it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !discovered.isEmpty() && discovered.last().at(0).value<BleAdvertisement>().rssi == -71; },
        waitLimit));
    for (const QList<QVariant>& d : discovered)
        EXPECT_EQ(d.at(0).value<BleAdvertisement>().address, kickr); // never the headphones

    central->stopScan();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bluez.discovering(); }, waitLimit));
    // Cleared only after BlueZ has stopped scanning, so a late report from the scan isn't mistaken
    // for one that came after it.
    discovered.clear();
    bluez.advertise(kickr, -65);
    // Nothing signals that a report did not come, so this waits a fixed time in which a wrong one
    // would show up.
    QTest::qWait(200);
    EXPECT_TRUE(discovered.isEmpty());
}

TEST_F(QtBleCentralBluezTest, ConnectedTrainerServesPowerFirmwareAndWrites)
{
    startBluez();
    bluez.addTrainer(kickr, "KICKR CORE 5A1B", -60);
    auto central = makeCentral();
    ASSERT_TRUE(waitForState(*central, BleCentralState::poweredOn));

    // Set up before connecting, in addition to the helper's own spy, to check that the services
    // are announced exactly once and without an error.
    QSignalSpy services(central.get(), &BleCentral::servicesDiscovered);
    connectTrainer(*central, {TrainerConnection::deviceInfo, TrainerConnection::cps, RoadFeelChannel::fecService});
    EXPECT_TRUE(bluez.connected(kickr));
    ASSERT_EQ(services.size(), 1);
    EXPECT_FALSE(services[0].at(2).value<BleError>());
    QList<QBluetoothUuid> offered;
    for (const BleService& s : services[0].at(1).value<QList<BleService>>())
        offered.append(s.uuid);
    // The fitness machine service is expected although its characteristics were never asked for:
    // the announcement lists what the trainer offers, not what the caller wants.
    for (const QBluetoothUuid& wanted :
         {TrainerConnection::deviceInfo, TrainerConnection::cps, TrainerConnection::ftms, RoadFeelChannel::fecService})
        EXPECT_TRUE(offered.contains(wanted)) << wanted.toString().toStdString();

    // The characteristics in the trainer's order, with their properties.
    const BleService& cps = discoveredServices[1];
    ASSERT_EQ(cps.characteristics->size(), 2);
    EXPECT_EQ(cps.characteristics->at(1).uuid, TrainerConnection::power);
    // The index is the position in the trainer's list, so the second characteristic has index 1.
    EXPECT_EQ(cps.characteristics->at(1).index, 1);
    EXPECT_TRUE(cps.characteristics->at(1).has(BleCharacteristic::Property::Notify));
    const BleCharacteristic fecWrite = characteristic(RoadFeelChannel::fecWrite);
    EXPECT_TRUE(fecWrite.has(BleCharacteristic::Property::Write));
    EXPECT_TRUE(fecWrite.has(BleCharacteristic::Property::WriteNoResponse));

    // Power notifications.
    QSignalSpy notifying(central.get(), &BleCentral::notificationStateChanged);
    QSignalSpy values(central.get(), &BleCentral::valueUpdated);
    central->setNotify(kickr, characteristic(TrainerConnection::power), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifying.isEmpty(); }, waitLimit));
    EXPECT_TRUE(notifying[0].at(2).toBool());
    EXPECT_FALSE(notifying[0].at(3).value<BleError>());
    // The signal only says what the central believes; this checks that BlueZ has really switched
    // the notifications on.
    EXPECT_TRUE(bluez.isNotifying(kickr, TrainerConnection::power));
    // The central has to pass these bytes on unchanged. Turning them into watts is left to the
    // trainer link, which the end-to-end test covers.
    const QByteArray payload = QByteArray::fromHex("0000fa00");
    bluez.notify(kickr, TrainerConnection::power, payload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !values.isEmpty(); }, waitLimit));
    EXPECT_EQ(values[0].at(1).value<BleCharacteristic>(), characteristic(TrainerConnection::power));
    EXPECT_EQ(values[0].at(2).toByteArray(), payload);
    // Reads are answered through the same signal as notifications, so the power value has to go
    // before the firmware is waited for.
    values.clear();

    // The firmware read, NULs and all as the trainer sends it.
    central->readValue(kickr, characteristic(TrainerConnection::firmwareRevision));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !values.isEmpty(); }, waitLimit));
    // The explicit length keeps the two trailing NULs, five characters and two zero bytes making
    // 7. Without it the literal would end at the first NUL.
    EXPECT_EQ(values[0].at(2).toByteArray(), QByteArray("4.2.1\0\0", 7));
    EXPECT_FALSE(values[0].at(3).value<BleError>());

    // Writes: answered with response, silent without; a refused one answered with the reason.
    QSignalSpy written(central.get(), &BleCentral::writeCompleted);
    central->writeValue(kickr, fecWrite, "\xa4\x01", BleWriteType::withResponse);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !written.isEmpty(); }, waitLimit));
    EXPECT_FALSE(written[0].at(2).value<BleError>());
    // This write gives no writeCompleted, so the next answer in the spy belongs to the refused
    // write after it.
    central->writeValue(kickr, fecWrite, "\xa4\x02", BleWriteType::withoutResponse);
    bluez.refuse(kickr, RoadFeelChannel::fecWrite, "write", true);
    central->writeValue(kickr, fecWrite, "\xa4\x03", BleWriteType::withResponse);
    // Two answers for three writes: the first and the third. The wait that follows gives a wrong
    // third answer the time to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.size() == 2; }, waitLimit));
    EXPECT_EQ(written[1].at(2).value<BleError>(), "The bike didn't accept the write.");
    QTest::qWait(100);
    EXPECT_EQ(written.size(), 2);
    const QList<MockBluez::Write> writes = bluez.writes(kickr, RoadFeelChannel::fecWrite);
    // The refused write is in the mock's record as well, which makes three. The record calls a
    // write with response a request and one without a command.
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[0].value, "\xa4\x01");
    EXPECT_EQ(writes[0].type, "request");
    EXPECT_EQ(writes[1].value, "\xa4\x02");
    EXPECT_EQ(writes[1].type, "command");

    // Notifications off.
    notifying.clear();
    // The spy was emptied first, so the entry checked below is the answer to switching off and not
    // the earlier one to switching on.
    central->setNotify(kickr, characteristic(TrainerConnection::power), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifying.isEmpty(); }, waitLimit));
    EXPECT_FALSE(notifying[0].at(2).toBool());
    EXPECT_FALSE(bluez.isNotifying(kickr, TrainerConnection::power));

    central->cancelConnection(kickr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bluez.connected(kickr); }, waitLimit));
}

TEST_F(QtBleCentralBluezTest, RefusedReadsAndNotificationsAreAnsweredWithTheReason)
{
    startBluez();
    bluez.addTrainer(kickr, "KICKR CORE 5A1B", -60);
    auto central = makeCentral();
    ASSERT_TRUE(waitForState(*central, BleCentralState::poweredOn));
    connectTrainer(*central, {TrainerConnection::deviceInfo, TrainerConnection::cps});
    // Refusals are set after discovery, so they hit only the read and the notification request
    // made below.
    bluez.refuse(kickr, TrainerConnection::firmwareRevision, "read", true);
    bluez.refuse(kickr, TrainerConnection::power, "notify", true);
    QSignalSpy values(central.get(), &BleCentral::valueUpdated);
    QSignalSpy notifying(central.get(), &BleCentral::notificationStateChanged);

    central->readValue(kickr, characteristic(TrainerConnection::firmwareRevision));
    central->setNotify(kickr, characteristic(TrainerConnection::power), true);
    // Waits for both answers together, because nothing here depends on which of the two comes
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !values.isEmpty() && !notifying.isEmpty(); }, waitLimit));
    // A failed request still names the characteristic it was for, so a caller with several
    // requests under way can tell which one failed.
    EXPECT_EQ(values[0].at(1).value<BleCharacteristic>(), characteristic(TrainerConnection::firmwareRevision));
    EXPECT_EQ(values[0].at(3).value<BleError>(), "The bike didn't answer the read.");
    EXPECT_EQ(notifying[0].at(1).value<BleCharacteristic>(), characteristic(TrainerConnection::power));
    // The state stays off and the reason comes with it. Both have to be reported, or a caller
    // would go on waiting for power values.
    EXPECT_FALSE(notifying[0].at(2).toBool());
    EXPECT_EQ(notifying[0].at(3).value<BleError>(), "The bike didn't switch on its notifications.");

    // Refusals end; the same requests go through on the same link.
    bluez.refuse(kickr, TrainerConnection::firmwareRevision, "read", false);
    bluez.refuse(kickr, TrainerConnection::power, "notify", false);
    central->readValue(kickr, characteristic(TrainerConnection::firmwareRevision));
    central->setNotify(kickr, characteristic(TrainerConnection::power), true);
    // The spies aren't cleared, so the new answers are the second entries, at index 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == 2 && notifying.size() == 2; }, waitLimit));
    EXPECT_FALSE(values[1].at(3).value<BleError>());
    EXPECT_TRUE(notifying[1].at(2).toBool());
}

TEST_F(QtBleCentralBluezTest, TrainerLostOrForgottenMidSessionIsReportedAndCanBeConnectedAgain)
{
    startBluez();
    bluez.addTrainer(kickr, "KICKR CORE 5A1B", -60);
    auto central = makeCentral();
    ASSERT_TRUE(waitForState(*central, BleCentralState::poweredOn));
    connectTrainer(*central, {TrainerConnection::cps});
    QSignalSpy lost(central.get(), &BleCentral::disconnected);

    bluez.loseLink(kickr); // out of range
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, waitLimit));
    EXPECT_EQ(lost[0].at(0).toString(), kickr);

    // Once lost, a request on it is answered as not connected, not by Qt on a dead link.
    QSignalSpy values(central.get(), &BleCentral::valueUpdated);
    // The characteristic comes from the link that was just lost. The request still has to be
    // answered, with an error, so that no caller waits for ever.
    central->readValue(kickr, characteristic(TrainerConnection::power));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !values.isEmpty(); }, waitLimit));
    EXPECT_EQ(values[0].at(3).value<BleError>(), "The bike is not connected.");

    // Without this, characteristic() would go on finding the entries of the lost link, since it
    // returns the first match.
    discoveredServices.clear();
    connectTrainer(*central, {TrainerConnection::cps});
    EXPECT_TRUE(bluez.connected(kickr));

    bluez.removeTrainer(kickr); // BlueZ drops the device altogether
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.size() == 2; }, waitLimit));
    // When BlueZ removes the device, the loss has to come with a reason.
    EXPECT_TRUE(lost[1].at(1).value<BleError>().has_value());

    QSignalSpy failed(central.get(), &BleCentral::connectFailed);
    // The device was removed just above and not added again, so the attempt has to end in
    // connectFailed instead of hanging.
    central->connectPeripheral(kickr); // a device BlueZ doesn't know
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, waitLimit));
    EXPECT_TRUE(failed[0].at(1).value<BleError>().has_value());

    // A device BlueZ knows but will not connect.
    bluez.addTrainer(kickr, "KICKR CORE 5A1B", -60);
    bluez.block(kickr);
    QSignalSpy connected(central.get(), &BleCentral::connected);
    central->connectPeripheral(kickr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 2; }, waitLimit));
    EXPECT_TRUE(failed[1].at(1).value<BleError>().has_value());
    // A blocked device must fail without being reported as connected first. The spy was made just
    // before this attempt, so the earlier connections aren't in it.
    EXPECT_TRUE(connected.isEmpty());
}

// The trainer link on the real central: scan, pick, power in watts, firmware, road feel, the stop on
// disconnect, and the saved trainer connected again when it advertises.
TEST_F(QtBleCentralBluezTest, TrainerLinkRidesAMockedTrainerEndToEnd)
{
    startBluez();
    // Real time here, unlike a stepped clock: the link's own waits, such as the one for a stop,
    // pass while qWaitFor() polls.
    SystemClock clock;
    MemoryPreferences preferences;
    QList<PowerReading> readings;
    // The link is declared after the preferences, the clock and the readings it uses, so it is
    // destroyed before them. It gets a function that makes the central instead of a finished one.
    TrainerConnection link(preferences, clock, [&] { return std::make_unique<QtBleCentral>(sysfs.path()); });
    QObject::connect(&link, &TrainerConnection::readingDecoded, [&](const PowerReading& r) { readings.append(r); });
    const auto frameOf = [](RattleLevel level, double strength) {
        const FECRoadFeel::Frame frame = FECRoadFeel::command(level, strength);
        return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
    };
    const QByteArray stopFrame = frameOf(RattleLevel::off, 0.0);

    // The scan starts before the trainer exists, so the device has to reach the list through a
    // live report.
    link.scan();
    bluez.addTrainer(kickr, "KICKR CORE 5A1B", -60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.devices().isEmpty(); }, waitLimit)) << link.status().toStdString();
    EXPECT_EQ(link.devices()[0].id, kickr);
    EXPECT_EQ(link.devices()[0].name, "KICKR CORE 5A1B");
    EXPECT_EQ(link.devices()[0].rssi, -60);

    link.connect(kickr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.status() == "Connected"; }, waitLimit))
        << link.status().toStdString();
    // The status can say Connected before the firmware has been read and the road feel channel is
    // set up, so these are waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.firmware().has_value() && link.roadFeelAvailable(); }, waitLimit));
    EXPECT_EQ(link.firmware(), "4.2.1");
    // Saved on connecting; reconnectSaved() further down depends on it.
    EXPECT_EQ(preferences.string("trainerID"), kickr);

    bluez.notify(kickr, TrainerConnection::power, QByteArray::fromHex("0000fa00"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readings.isEmpty(); }, waitLimit));
    // The last two bytes are the power, low byte first: fa 00 is 0x00fa, which is 250 W.
    EXPECT_EQ(readings.last().watts, 250.0);
    EXPECT_EQ(link.watts(), 250.0);

    // The set-up stop goes out with response; then the disconnect sends its own stop before the link goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bluez.writes(kickr, RoadFeelChannel::fecWrite).isEmpty(); }, waitLimit));
    EXPECT_EQ(bluez.writes(kickr, RoadFeelChannel::fecWrite)[0].value, stopFrame);
    EXPECT_EQ(bluez.writes(kickr, RoadFeelChannel::fecWrite)[0].type, "request");
    link.setRattle(RattleLevel::meltdown, 1.0);
    // The set-up stop was the first write, so a second one has to be the rattle. It must be out
    // before the disconnect, or there would be no rattle to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bluez.writes(kickr, RoadFeelChannel::fecWrite).size() >= 2; }, waitLimit));
    EXPECT_NE(bluez.writes(kickr, RoadFeelChannel::fecWrite).last().value, stopFrame);

    // With false the saved trainer is kept, which the reconnect below needs.
    link.disconnect(false, "Disconnected.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.isDisconnecting() && !bluez.connected(kickr); }, waitLimit));
    const QList<MockBluez::Write> writes = bluez.writes(kickr, RoadFeelChannel::fecWrite);
    // The last write recorded is the stop, so nothing followed it before the link went down.
    EXPECT_EQ(writes.last().value, stopFrame);
    EXPECT_EQ(writes.last().type, "request");
    EXPECT_EQ(link.status(), "Disconnected.");

    // The saved trainer, waited for and connected when it advertises again.
    readings.clear();
    link.reconnectSaved();
    // Gives the link time to begin waiting for the trainer before it advertises.
    QTest::qWait(100);
    bluez.advertise(kickr, -55);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.status() == "Connected"; }, waitLimit))
        << link.status().toStdString();
    // Connected alone isn't enough: a power value sent before BlueZ has notifications switched on
    // would not reach the link.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bluez.isNotifying(kickr, TrainerConnection::power); }, waitLimit));
    bluez.notify(kickr, TrainerConnection::power, QByteArray::fromHex("00002c01"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readings.isEmpty(); }, waitLimit));
    // Again low byte first: 2c 01 is 0x012c, which is 300 W. The readings were cleared, so the 250
    // W from the first connection can't satisfy the wait.
    EXPECT_EQ(readings.last().watts, 300.0);

    // Vanishing mid-session: the link says so and waits for it again.
    bluez.loseLink(kickr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.status() != "Connected"; }, waitLimit));
    // The power falls back to zero with the link, so the last 300 W isn't shown as if the rider
    // were still pedalling.
    EXPECT_EQ(link.watts(), 0.0);
}

} // namespace
