/*
 * Drives a TrainerConnection through a scripted fake central and a clock that the tests move by
 * hand, so time limits and the order of Bluetooth requests can be checked exactly. A typical test
 * fills scripted before the central is made, scans, lets trainers advertise and connects to one.
 * Queued callbacks arrive with settle() or deliver(), and time passes with run() or runUntil().
 * The checks then compare the published state, the stored preferences and the requests that the
 * fake logs as text. The lifetime tests at the end build a link of their own, because they destroy
 * it from its own signals.
 */
#include "Connections/TrainerConnection/TrainerRig.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Property = QLowEnergyCharacteristic::PropertyType;

namespace {

// Google Test makes a new fixture object for each test, so no link, clock or preference carries
// over. The central doesn't exist at first: use it only after scan(), or after reconnectSaved()
// with an identifier stored.
class TrainerConnectionTest : public ::testing::Test, public TrainerRig {};

// ---------------------------------------------------------------- central and scanning

TEST_F(TrainerConnectionTest, CreationMakesNoCentralAndShowsTheWakeText)
{
    EXPECT_EQ(centralsMade, 0);
    EXPECT_EQ(link.status(), "Pedal to wake your bike");
    EXPECT_FALSE(link.scanning());
    EXPECT_FALSE(link.savedName());

    link.reconnectSaved(); // nothing saved: still no central
    EXPECT_EQ(centralsMade, 0);
}

TEST_F(TrainerConnectionTest, FirstScanCreatesTheCentralAndScansOnceItIsPoweredOn)
{
    link.scan();
    ASSERT_EQ(centralsMade, 1);
    EXPECT_THAT(central->calls(), IsEmpty());
    EXPECT_FALSE(link.scanning());

    // The scan asked for above is remembered and starts with the powered-on report. In the log,
    // services stand before the bar and addresses after it, so "1818,1826 | " is a scan for either
    // power service at any address.
    powerOn();
    EXPECT_THAT(central->calls(), ElementsAre("scan 1818,1826 | "));
    EXPECT_TRUE(link.scanning());
    EXPECT_EQ(link.status(), "Looking for bikes…");
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only.
struct StateCase {
    const char* name;
    BleCentralState state;
    const char* status;
};

// Google Test finds this by the argument's type, so it has to stay in the namespace of StateCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* out)
{
    *out << c.name;
}

class BluetoothStateText : public TrainerConnectionTest, public ::testing::WithParamInterface<StateCase> {};

// In each case scan() is called twice while Bluetooth isn't ready, and neither call may reach the
// central. The request still outlives the wait: switching Bluetooth on starts the scan without a
// third call.
TEST_P(BluetoothStateText, ScanShowsTheStateAndStartsOnceBluetoothIsOn)
{
    link.scan();
    central->setState(GetParam().state);
    settle();
    EXPECT_EQ(link.status(), GetParam().status);
    link.scan(); // asked again while not ready: the same text, no scan
    EXPECT_EQ(link.status(), GetParam().status);
    EXPECT_FALSE(link.scanning());
    EXPECT_THAT(central->calls(), IsEmpty());

    powerOn();
    EXPECT_TRUE(link.scanning());
    EXPECT_EQ(link.status(), "Looking for bikes…");
}

INSTANTIATE_TEST_SUITE_P(States, BluetoothStateText,
                         ::testing::Values(StateCase{"NotYetKnown", BleCentralState::unknown, "Starting Bluetooth…"},
                                           StateCase{"NoAdapter", BleCentralState::unsupported,
                                                     "This computer has no Bluetooth LE."},
                                           StateCase{"BlueZNotRunning", BleCentralState::serviceUnavailable,
                                                     "Start the Bluetooth service and try again."},
                                           StateCase{"PoweredOff", BleCentralState::poweredOff, "Turn on Bluetooth."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrainerConnectionTest, ScanEndsAfterTwentySecondsWithNothingFound)
{
    const double start = clock.now();
    scanAndHear({});
    // The two checks enclose the limit: still scanning at 19.99 s, ended at exactly 20.0 s. The
    // start time is read before the scan begins, so this also relies on scanAndHear() leaving the
    // clock alone.
    runUntil(start + 19.99);
    EXPECT_TRUE(link.scanning());
    runUntil(start + 20.0);
    EXPECT_FALSE(link.scanning());
    EXPECT_EQ(link.status(), "Nothing yet. Pedal a bit, then search again.");
    EXPECT_FALSE(central->isScanning());
}

// One listed trainer is enough to change the closing text; with an empty list the same limit ends
// in "Nothing yet. Pedal a bit, then search again."
TEST_F(TrainerConnectionTest, ScanEndsWithPickYourBikeWhenTrainersWereFound)
{
    scripted.append(FakeTrainers::powerTrainer(kickr, "KICKR"));
    scanAndHear({kickr});
    run(20.0, 0.5);
    EXPECT_EQ(link.status(), "Pick your bike.");
}

TEST_F(TrainerConnectionTest, ScanEndLeavesTheStatusOfATrainerBeingSetUp)
{
    FakeBleCentral::Peripheral p = FakeTrainers::powerTrainer(kickr, "KICKR");
    // Refused notifications keep the set-up unfinished without dropping the link, so the trainer
    // is still being connected when the scan ends.
    p.notifyError = "Notifications refused";
    scripted.append(p);
    preferences.setString("trainerID", kickr);
    const double start = clock.now();
    scanAndHear({});
    // The trainer comes up at 10 s, so its own 15 s for the set-up last until 25 s. The scan ends
    // at 20 s, in the middle of that, and must not replace the error on show with its closing
    // text.
    runUntil(start + 10.0, 0.5);
    central->advertise(kickr); // the saved trainer is awaited and comes up during the scan
    settle();
    EXPECT_TRUE(link.connecting());
    EXPECT_TRUE(link.scanning());
    runUntil(start + 20.0, 0.5);
    EXPECT_FALSE(link.scanning());
    EXPECT_EQ(link.status(), "Notifications refused");
}

TEST_F(TrainerConnectionTest, ScanEndWhileBluetoothIsOffKeepsTheBluetoothText)
{
    scanAndHear({});
    central->setState(BleCentralState::poweredOff);
    settle();
    // 21 s is past the 20 s limit of the scan that was running when Bluetooth went off. Its end
    // must not put a search result over the text that tells the user what to do.
    run(21.0, 0.5);
    EXPECT_EQ(link.status(), "Turn on Bluetooth.");
}

TEST_F(TrainerConnectionTest, DevicesAreListedStrongestFirstWithTheirFirstName)
{
    FakeBleCentral::Peripheral a = FakeTrainers::powerTrainer(kickr, "KICKR");
    a.rssi = -70;
    FakeBleCentral::Peripheral b = FakeTrainers::powerTrainer(neo, "NEO 2T");
    b.rssi = -70;
    FakeBleCentral::Peripheral nameless = FakeTrainers::powerTrainer("00:11:22:33:44:55", std::nullopt);
    nameless.rssi = -90;
    FakeBleCentral::Peripheral speaker = FakeTrainers::powerTrainer("AA:AA:AA:AA:AA:AA", "Speaker");
    speaker.advertised = {QBluetoothUuid(quint16(0x110B))};
    scripted = {a, b, nameless, speaker};
    scanAndHear({kickr, neo, nameless.address, speaker.address});

    // Reads the list afresh at each call and joins name and signal, so that one comparison covers
    // order, names and strengths together.
    auto listed = [&] {
        QStringList out;
        for (const TrainerDevice& d : link.devices())
            out.append(QStringLiteral("%1 %2").arg(d.name).arg(d.rssi));
        return out;
    };
    // Equal signal keeps the order of first sight; a device without a name is a power meter; a device
    // advertising neither power service is not listed.
    EXPECT_THAT(listed(), ElementsAre("KICKR -70", "NEO 2T -70", "Power meter -90"));

    // Name and signal change in the same advertisement, but only the signal is taken over: -50
    // moves the trainer above the one at -70, and it is still listed as "NEO 2T".
    central->peripheral(neo).name = "renamed";
    central->advertise(neo, -50);
    central->advertise(kickr, -70);
    settle();
    EXPECT_THAT(listed(), ElementsAre("NEO 2T -50", "KICKR -70", "Power meter -90"));

    // A trainer first heard without a name takes the one it sends later; a name once listed stays.
    central->peripheral(nameless.address).name = "Assioma";
    central->advertise(nameless.address, -95);
    settle();
    EXPECT_THAT(listed(), ElementsAre("NEO 2T -50", "KICKR -70", "Assioma -95"));
}

// A device rotating its address, or a crowd of them, must not grow the list for good: a full list
// keeps the strongest signals, and the player's bike, heard nearest, stays listed and can be picked.
TEST_F(TrainerConnectionTest, AFullListKeepsTheStrongestSignals)
{
    FakeBleCentral::Peripheral own = FakeTrainers::powerTrainer(kickr, "KICKR");
    own.rssi = -40;
    scripted = {own};
    QStringList crowd;
    // Three times as many devices as the list holds. The index becomes the last byte of the
    // address in two upper-case hex digits, so 10 gives "0A"; it has to stay below 256 for the
    // address to remain valid.
    for (int i = 0; i < 3 * int(TrainerConnection::maximumDevices); ++i) {
        const QString address = QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 16, QChar('0')).toUpper();
        FakeBleCentral::Peripheral rotating = FakeTrainers::powerTrainer(address, "Rotating");
        // Signals run from -100 to -51 and then repeat, so the whole crowd is weaker than the bike
        // at -40, and the first device has the lowest value of all.
        rotating.rssi = -100 + (i % 50);
        scripted.append(rotating);
        crowd.append(address);
    }
    // The bike is heard first, so it has to hold its place against every device that follows.
    scanAndHear(QStringList{kickr} + crowd);

    ASSERT_EQ(link.devices().size(), TrainerConnection::maximumDevices);
    EXPECT_EQ(link.devices().first().name, "KICKR");
    // The expected strengths are worked out apart from the link, by sorting the whole crowd from
    // strongest to weakest. The bike takes place 0, so place i of the list is compared with entry
    // i - 1 here.
    std::vector<qint64> heard;
    for (int i = 0; i < crowd.size(); ++i)
        heard.push_back(-100 + (i % 50));
    std::sort(heard.begin(), heard.end(), std::greater<>());
    // After the bike: the strongest of the crowd, strongest first.
    for (qsizetype i = 1; i < link.devices().size(); ++i)
        EXPECT_EQ(link.devices()[i].rssi, heard[size_t(i - 1)]) << "place " << i;

    // A device pushed off the list can no longer be picked; the bike can.
    const QString weakest = crowd.first();
    // Emptying the log first makes sure that an address found in it below comes from the connect()
    // call and not from earlier requests.
    central->takeCalls();
    link.connect(weakest);
    settle();
    EXPECT_TRUE(central->calls().filter(weakest).isEmpty()) << central->calls().join(" | ").toStdString();
    link.connect(kickr);
    settle();
    EXPECT_TRUE(link.connectedName().has_value() || link.connecting()) << link.status().toStdString();
}

TEST_F(TrainerConnectionTest, AdvertisedNamesAreMadeFitToShow)
{
    // The raw name starts with a right-to-left override, which could reverse the text around it on
    // screen, and has a line break, a control character and a space before 200 letters. The
    // override is dropped, the three in the middle become one space, and the result is cut to 64
    // characters: "KICKR", the space and 58 times "x".
    scripted.append(FakeTrainers::powerTrainer(kickr, QStringLiteral("\u202EKICKR\n\x07 ") + QString(200, 'x')));
    scanAndHear({kickr});
    ASSERT_EQ(link.devices().size(), 1);
    const QString name = link.devices().first().name;
    EXPECT_TRUE(name.startsWith("KICKR x"));
    EXPECT_EQ(name.size(), 64);
}

// ---------------------------------------------------------------- connecting and set-up

TEST_F(TrainerConnectionTest, ConnectSetsUpPowerAndSavesTheTrainer)
{
    scripted.append(FakeTrainers::tacx(kickr, "KICKR"));
    scanAndHear({kickr});
    QSignalSpy saved(&link, &TrainerConnection::savedNameChanged);
    const qsizetype before = central->calls().size();

    link.connect(kickr);
    // Nothing has been delivered since connect(), so the text, the connecting flag and the end of
    // the scan must all be in place when the call returns.
    EXPECT_EQ(link.status(), "Connecting to KICKR…");
    EXPECT_TRUE(link.connecting());
    EXPECT_FALSE(link.scanning());

    // One deliver() carries the whole set-up to its end, including the answers to requests that
    // the link makes while it is handling earlier answers.
    central->deliver();
    EXPECT_EQ(link.connectedName(), "KICKR");
    EXPECT_EQ(link.status(), "Connected");
    EXPECT_FALSE(link.connecting());
    EXPECT_EQ(link.firmware(), "4.2.1");
    EXPECT_EQ(preferences.string("trainerID"), kickr);
    EXPECT_EQ(preferences.string("trainerName"), "KICKR");
    EXPECT_EQ(link.savedName(), "KICKR");
    // Identifier and name are two stored values, but the change is announced once.
    EXPECT_EQ(saved.count(), 1);
    // Requests in order: the scan stops, the link comes up, Device Information, FE-C and then
    // Cycling Power are asked for before any of their answers.
    const QStringList calls = callsSince(before);
    ASSERT_GE(calls.size(), 6);
    EXPECT_THAT(calls.mid(0, 6),
                ElementsAre("stopScan", "connect " + kickr, "services " + kickr, "characteristics " + kickr + " 180a",
                            "characteristics " + kickr + " 6e40fec1", "characteristics " + kickr + " 1818"));
    EXPECT_TRUE(calls.contains("read " + kickr + " 2a26"));
    EXPECT_TRUE(calls.contains("notify " + kickr + " 2a63 on"));
    EXPECT_FALSE(calls.contains("characteristics " + kickr + " 1826"));
}

// The services are given as a function, so each list is built inside the running test and not
// while the cases are being registered.
struct DiscoveryCase {
    const char* name;
    std::function<QList<FakeBleCentral::Service>()> services;
    const char* notified; // the characteristic whose notifications start, or nullptr
    const char* status;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out)
{
    *out << c.name;
}

class PowerDiscovery : public TrainerConnectionTest, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(PowerDiscovery, FindsThePowerCharacteristicOrSaysWhy)
{
    FakeBleCentral::Peripheral p = FakeTrainers::powerTrainer(kickr, "KICKR");
    p.services = GetParam().services();
    scripted.append(p);
    scanAndHear({kickr});
    link.connect(kickr);
    settle();

    // A logged call reads "notify", address, characteristic, "on", parted by spaces, so the third
    // word is the characteristic, such as 2a63. Comparing the full list also fails the test if
    // notifications are started on two characteristics at once.
    QStringList notified;
    for (const QString& call : central->calls()) {
        if (call.startsWith("notify "))
            notified.append(call.section(' ', 2, 2));
    }
    if (GetParam().notified)
        EXPECT_THAT(notified, ElementsAre(GetParam().notified));
    else
        EXPECT_THAT(notified, IsEmpty());
    EXPECT_EQ(link.status(), GetParam().status);
}

// The cases fix the order of preference: the Cycling Power measurement wins if it can notify,
// otherwise Indoor Bike Data is tried. The two failure texts differ on purpose of meaning: "No
// live power" needs a power characteristic that was found but can't notify, while the other text
// covers devices where none was found.
INSTANTIATE_TEST_SUITE_P(
    Services, PowerDiscovery,
    ::testing::Values(
        DiscoveryCase{"BothServicesUseCyclingPower",
                      [] {
                          return QList{FakeTrainers::cyclingPower(), FakeTrainers::fitnessMachine()};
                      },
                      "2a63", "Connected"},
        DiscoveryCase{"MeasurementThatCannotNotifyFallsBackToIndoorBikeData",
                      [] {
                          return QList{FakeTrainers::cyclingPower(Property::Read), FakeTrainers::fitnessMachine()};
                      },
                      "2ad2", "Connected"},
        DiscoveryCase{"FitnessMachineOnly", [] { return QList{FakeTrainers::fitnessMachine()}; }, "2ad2", "Connected"},
        DiscoveryCase{"NeitherService", [] { return QList{FakeTrainers::deviceInformation()}; }, nullptr,
                      "This device doesn't share cycling power."},
        DiscoveryCase{"NoServicesAtAll", [] { return QList<FakeBleCentral::Service>{}; }, nullptr,
                      "This device doesn't share cycling power."},
        DiscoveryCase{"CyclingPowerWithoutMeasurementAndNoFitnessMachine",
                      [] {
                          return QList{FakeBleCentral::Service{TrainerConnection::cps, {}}};
                      },
                      nullptr, "This device doesn't share cycling power."},
        DiscoveryCase{"IndoorBikeDataThatCannotNotify",
                      [] { return QList{FakeTrainers::fitnessMachine(Property::Read)}; }, nullptr,
                      "No live power on this device."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrainerConnectionTest, DiscoveryFailuresShowThePlatformText)
{
    FakeBleCentral::Peripheral p = FakeTrainers::powerTrainer(kickr, "KICKR");
    p.servicesError = "GATT error 0x0e";
    scripted.append(p);
    scanAndHear({kickr});
    link.connect(kickr);
    settle();
    EXPECT_EQ(link.status(), "GATT error 0x0e");
    EXPECT_TRUE(link.connecting()); // the set-up limit still runs

    // With the first error cleared, the second attempt gets past service discovery and fails at
    // the later step, so both errors are seen to reach the status.
    central->peripheral(kickr).servicesError.reset();
    central->peripheral(kickr).notifyError = "Notifications refused";
    central->drop(kickr);
    settle();
    // After a loss the link pauses for one second before it scans again. An advertisement sent
    // earlier would meet no running scan.
    run(1.0, 0.5);
    central->advertise(kickr);
    settle();
    EXPECT_EQ(link.status(), "Notifications refused");
}

// A missing name is filled in differently by place: "Power meter" in the list, "your bike" inside
// a sentence, and "Your bike" as the connected name. That last one is also stored as if the
// trainer had sent it.
TEST_F(TrainerConnectionTest, NamelessTrainerIsYourBike)
{
    scripted.append(FakeTrainers::powerTrainer(kickr, std::nullopt));
    scanAndHear({kickr});
    EXPECT_EQ(link.devices().first().name, "Power meter");
    link.connect(kickr);
    EXPECT_EQ(link.status(), "Connecting to your bike…");
    settle();
    EXPECT_EQ(link.connectedName(), "Your bike");
    EXPECT_EQ(preferences.string("trainerName"), "Your bike");
}

TEST_F(TrainerConnectionTest, ConnectIsRefusedWhileAnotherConnectionIsWithinItsLimit)
{
    FakeBleCentral::Peripheral slow = FakeTrainers::powerTrainer(kickr, "KICKR");
    // The fake leaves the request unanswered and the clock stands still, so the first attempt
    // stays open for the whole test.
    slow.answersConnect = false;
    scripted = {slow, FakeTrainers::powerTrainer(neo, "NEO")};
    scanAndHear({kickr, neo});
    link.connect(kickr);
    settle();
    link.connect(neo);
    EXPECT_EQ(link.status(), "Connecting to KICKR…");
    EXPECT_FALSE(central->calls().contains("connect " + neo));

    link.connect("11:11:11:11:11:11"); // never seen: nothing either
    EXPECT_FALSE(central->calls().contains("connect 11:11:11:11:11:11"));
}

TEST_F(TrainerConnectionTest, ConnectionThatNeverComesUpEndsAfterFifteenSeconds)
{
    FakeBleCentral::Peripheral slow = FakeTrainers::powerTrainer(kickr, "KICKR");
    slow.answersConnect = false;
    scripted.append(slow);
    // A different trainer is saved beforehand, so that the check further down can tell whether a
    // failed attempt touches the stored identifier.
    preferences.setString("trainerID", neo);
    scanAndHear({kickr});
    const double start = clock.now();
    link.connect(kickr);
    runUntil(start + 14.99);
    EXPECT_TRUE(link.connecting());
    runUntil(start + 15.0);
    EXPECT_FALSE(link.connecting());
    EXPECT_EQ(link.status(), "Couldn't connect. Wake the bike and try again.");
    // The central still holds the unanswered request, so running out of time must cancel it there
    // as well; otherwise the trainer could still connect later.
    EXPECT_TRUE(central->calls().contains("cancel " + kickr));
    EXPECT_EQ(preferences.string("trainerID"), neo); // a failed attempt erases nothing
    // Giving up counts as a disconnect even though the link never came up.
    EXPECT_EQ(disconnects, 1);
}

TEST_F(TrainerConnectionTest, SetUpHasFifteenSecondsOfItsOwnFromTheLinkComingUp)
{
    FakeBleCentral::Peripheral p = FakeTrainers::powerTrainer(kickr, "KICKR");
    p.answersConnect = false;
    p.notifyError = "Notifications refused";
    scripted.append(p);
    scanAndHear({kickr});
    link.connect(kickr);
    run(10.0, 0.5);
    const double up = clock.now();
    central->completeConnect(kickr);
    settle();
    EXPECT_EQ(link.status(), "Notifications refused");
    // The link comes up 10 s after connect(). Under the first limit everything would end 5 s
    // later, but the set-up gets 15 s from this moment, so at 24.9 s after connect() the attempt
    // is still open and at 25 s it is over.
    runUntil(up + 14.9, 0.1);
    EXPECT_TRUE(link.connecting());
    runUntil(up + 15.0, 0.1);
    EXPECT_EQ(link.status(), "Couldn't connect. Wake the bike and try again.");
    EXPECT_FALSE(link.connectedName());
    // A trainer is saved only when its set-up is complete, so this failed first attempt leaves
    // nothing behind.
    EXPECT_FALSE(preferences.contains("trainerID"));
}

TEST_F(TrainerConnectionTest, AnotherPeripheralThatConnectsIsCancelledAtOnce)
{
    connectTrainer(FakeTrainers::powerTrainer(kickr, "KICKR"));
    central->addPeripheral(FakeTrainers::powerTrainer(neo, "NEO"));
    central->connectPeripheral(neo); // as if an old request came through now
    // The request made directly on the fake is removed from the log, which leaves only what the
    // link does when the unwanted connection comes up.
    central->takeCalls();
    settle();
    EXPECT_THAT(central->calls(), ElementsAre("cancel " + neo));
    EXPECT_EQ(link.connectedName(), "KICKR");
}

// ---------------------------------------------------------------- readings

TEST_F(TrainerConnectionTest, ReadingsArePublishedThenHandedOn)
{
    connectTrainer(FakeTrainers::powerTrainer(kickr, "KICKR"));
    QSignalSpy changed(&link, &TrainerConnection::readingChanged);
    double wattsSeenByCallback = -1;
    // The rig records the readings themselves.
    QObject::connect(&link, &TrainerConnection::readingDecoded,
                     [&](const PowerReading&) { wattsSeenByCallback = link.watts(); });

    central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(300));
    settle();
    EXPECT_EQ(link.watts(), 300);
    EXPECT_EQ(wattsSeenByCallback, 300);
    EXPECT_EQ(link.lastReading(), clock.now());
    // An interval needs two readings, and the Cycling Power payload used here brings no cadence;
    // both stay unset and don't read as zero.
    EXPECT_FALSE(link.interval());
    EXPECT_FALSE(link.cadence());

    clock.advance(0.25);
    // The published power is held at zero or above, while the reading handed on keeps the -1 it
    // was sent with.
    central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(-1));
    // The length is passed because the data begins with zero bytes, at which a plain C string
    // would end. The short packet adds neither a reading nor a change signal, so both counts below
    // stay at two.
    central->notify(kickr, TrainerConnection::power, QByteArray("\0\0\x2c", 3)); // too short: dropped
    settle();
    EXPECT_EQ(link.watts(), 0);
    EXPECT_DOUBLE_EQ(*link.interval(), 0.25);
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings[1].watts, -1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TrainerConnectionTest, IndoorBikeDataCarriesCadence)
{
    FakeBleCentral::Peripheral p = FakeTrainers::powerTrainer(kickr, "KICKR");
    p.services = {FakeTrainers::fitnessMachine()};
    connectTrainer(p);
    // A single notification from the Fitness Machine service gives both power and cadence, so the
    // cadence is known from the first packet on.
    central->notify(kickr, TrainerConnection::bike, QByteArray::fromHex("4400e803b400c800"));
    settle();
    EXPECT_EQ(link.watts(), 200);
    EXPECT_EQ(link.cadence(), 90);
}

// QML reads the optional states as texts that may be empty and "has" flags beside values.
TEST_F(TrainerConnectionTest, OptionalStatesAreReadableAsProperties)
{
    EXPECT_EQ(link.property("connectedName").toString(), "");
    EXPECT_EQ(link.property("savedName").toString(), "");
    EXPECT_FALSE(link.property("hasCadence").toBool());

    FakeBleCentral::Peripheral p = FakeTrainers::powerTrainer(kickr, "KICKR");
    p.services = {FakeTrainers::fitnessMachine()};
    connectTrainer(p);
    // After one reading the cadence is known but the interval isn't, so one flag is seen set and
    // the other unset.
    central->notify(kickr, TrainerConnection::bike, QByteArray::fromHex("4400e803b400c800"));
    settle();
    EXPECT_EQ(link.property("connectedName").toString(), "KICKR");
    EXPECT_EQ(link.property("savedName").toString(), *link.savedName());
    EXPECT_TRUE(link.property("hasCadence").toBool());
    EXPECT_EQ(link.property("cadence").toDouble(), 90);
    EXPECT_FALSE(link.property("hasInterval").toBool());
    EXPECT_EQ(link.property("firmware").toString(), link.firmware().value_or(QString()));
    EXPECT_EQ(link.property("roadFeelIssue").toString(), "");
}

// ---------------------------------------------------------------- loss and reconnection

TEST_F(TrainerConnectionTest, LostTrainerIsAwaitedAndReconnected)
{
    connectTrainer(FakeTrainers::powerTrainer(kickr, "KICKR"));
    central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(150));
    settle();
    // Two readings half a second apart give the interval of 0.5 that has to survive the loss
    // below.
    clock.advance(0.5);
    central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(160));
    settle();
    central->takeCalls();

    const double lost = clock.now();
    central->drop(kickr, "The connection timed out.");
    settle();
    EXPECT_EQ(link.status(), "Waiting for KICKR…");
    EXPECT_FALSE(link.connectedName());
    // What was live is cleared, while interval and firmware are kept. Forgetting the time of the
    // last reading matters after the reconnection: counted from before the loss, the next interval
    // would be about 301 s.
    EXPECT_FALSE(link.lastReading());
    EXPECT_EQ(link.watts(), 0);
    EXPECT_EQ(link.interval(), 0.5);
    EXPECT_EQ(link.firmware(), "4.2.1");
    EXPECT_EQ(disconnects, 1);

    // No request goes out during the first second after a loss. Then the link scans for the
    // address alone, with no service before the bar, because only this one trainer is wanted.
    runUntil(lost + 0.99);
    EXPECT_THAT(central->calls(), IsEmpty());
    runUntil(lost + 1.0);
    EXPECT_THAT(central->calls(), ElementsAre("scan  | " + kickr));
    EXPECT_FALSE(link.connecting()); // the wait has no limit
    // Five minutes is far beyond the 15 s and 20 s limits, so neither of them may be running
    // during this wait.
    run(300.0, 10.0);
    EXPECT_EQ(link.status(), "Waiting for KICKR…");

    central->advertise(kickr);
    settle();
    EXPECT_EQ(link.connectedName(), "KICKR");
    // The first reading after the loss leaves the interval as it was.
    central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(170));
    settle();
    EXPECT_EQ(link.interval(), 0.5);
}

// Waiting for a lost trainer has no limit, but once it answers, the set-up gets the usual 15 s,
// counted from the link coming up and not from the loss. Running out ends the attempt and keeps
// the saved identifier, so the trainer can be awaited again later.
TEST_F(TrainerConnectionTest, LinkUpAfterTheWaitHasFifteenSecondsForTheSetUp)
{
    FakeBleCentral::Peripheral p = FakeTrainers::powerTrainer(kickr, "KICKR");
    connectTrainer(p);
    central->peripheral(kickr).notifyError = "Notifications refused";
    central->drop(kickr);
    run(1.0, 0.5);
    const double up = clock.now();
    central->advertise(kickr);
    settle();
    EXPECT_TRUE(link.connecting());
    runUntil(up + 15.0, 0.5);
    EXPECT_EQ(link.status(), "Couldn't connect. Wake the bike and try again.");
    EXPECT_EQ(preferences.string("trainerID"), kickr);
}

TEST_F(TrainerConnectionTest, ReconnectSavedWaitsWithoutALimitForTheSavedTrainer)
{
    preferences.setString("trainerID", kickr);
    preferences.setString("trainerName", "KICKR");
    scripted.append(FakeTrainers::powerTrainer(kickr, "KICKR"));
    link.reconnectSaved();
    ASSERT_EQ(centralsMade, 1);
    // The central exists but hasn't reported that it is on, so the wait can't send a scan yet.
    EXPECT_THAT(central->calls(), IsEmpty());

    powerOn(); // the powered-on report calls reconnectSaved() again
    EXPECT_EQ(link.status(), "Waiting for KICKR…");
    EXPECT_THAT(central->calls(), ElementsAre("scan  | " + kickr));
    EXPECT_FALSE(link.connecting());
    run(3600.0, 60.0);
    EXPECT_EQ(link.status(), "Waiting for KICKR…");

    central->advertise(kickr);
    settle();
    EXPECT_EQ(link.connectedName(), "KICKR");
    // The scan for the saved trainer has done its work once the trainer is connected, and must not
    // go on beside the link.
    EXPECT_FALSE(central->isScanning());
}

TEST_F(TrainerConnectionTest, ReconnectSavedWithoutNameWaitsForYourBike)
{
    // The identifier is stored in lower case and expected in upper case in the scan filter, so the
    // link has to bring it into one form before it compares or uses it.
    preferences.setString("trainerID", kickr.toLower());
    link.reconnectSaved();
    powerOn();
    EXPECT_EQ(link.status(), "Waiting for your bike…");
    EXPECT_EQ(central->scanFilter().addresses, QStringList{kickr});
}

TEST_F(TrainerConnectionTest, ReconnectSavedIgnoresAnIdentifierThatIsNoAddress)
{
    // Three ways to be no usable address: an identifier in UUID form, an address of zeros only,
    // and one that is a byte short. None of them may change the status or start a scan.
    for (const QString& stored : {QStringLiteral("4F2A1C9E-8B1D-4C1A-9E8F-1234567890AB"),
                                  QStringLiteral("00:00:00:00:00:00"), QStringLiteral("F1:22:33:44:55")}) {
        preferences.setString("trainerID", stored);
        link.reconnectSaved();
        // Any stored identifier makes the link create its central, which the first round then
        // powers on. In the later rounds it is already on, so there reconnectSaved() itself has to
        // turn the value down.
        if (central->state() != BleCentralState::poweredOn)
            powerOn();
        EXPECT_EQ(link.status(), "Pedal to wake your bike") << stored.toStdString();
        EXPECT_THAT(central->calls(), IsEmpty()) << stored.toStdString();
    }
}

TEST_F(TrainerConnectionTest, ReconnectSavedCancelsTheAttemptItReplaces)
{
    FakeBleCentral::Peripheral failing = FakeTrainers::powerTrainer(neo, "NEO");
    failing.answersConnect = false;
    scripted = {FakeTrainers::powerTrainer(kickr, "KICKR"), failing};
    preferences.setString("trainerID", kickr);
    scanAndHear({neo});
    link.connect(neo);
    // Unlike an attempt that runs out of time, a reported failure is handled as a loss: after one
    // second the link scans for the same trainer again, although a different one is saved.
    central->failConnect(neo, "Connection refused");
    settle();
    EXPECT_EQ(link.status(), "Waiting for your bike…"); // the wanted one is lost; the saved name shows
    run(1.0, 0.5);
    EXPECT_EQ(central->scanFilter().addresses, QStringList{neo});

    central->takeCalls();
    link.reconnectSaved();
    // The attempt in progress is cancelled before the scan for the saved trainer starts. From then
    // on an advertisement from the earlier one must not lead to a connection.
    EXPECT_THAT(central->calls(), ElementsAre("cancel " + neo, "scan  | " + kickr));
    central->advertise(neo);
    settle();
    EXPECT_FALSE(central->calls().contains("connect " + neo));
}

// The same trainer is wanted again, yet the open request is still cancelled first, so the new wait
// starts without an older connect that could come through in the middle of it.
TEST_F(TrainerConnectionTest, ReconnectSavedAgainCancelsAConnectStillUnderWay)
{
    FakeBleCentral::Peripheral sleepy = FakeTrainers::powerTrainer(kickr, "KICKR");
    sleepy.answersConnect = false;
    scripted.append(sleepy);
    preferences.setString("trainerID", kickr);
    link.reconnectSaved();
    powerOn();
    central->advertise(kickr);
    settle();
    ASSERT_TRUE(central->calls().contains("connect " + kickr));

    central->takeCalls();
    link.reconnectSaved();
    EXPECT_THAT(central->calls(), ElementsAre("cancel " + kickr, "scan  | " + kickr));
}

TEST_F(TrainerConnectionTest, BluetoothOffWhileConnectedThenOnAgainWaitsForTheSavedTrainer)
{
    connectTrainer(FakeTrainers::powerTrainer(kickr, "KICKR"));
    central->setState(BleCentralState::poweredOff);
    settle();
    EXPECT_EQ(link.status(), "Turn on Bluetooth.");
    EXPECT_FALSE(link.connectedName());
    EXPECT_EQ(disconnects, 1);

    // The loss of Bluetooth leaves the trainer saved, so the powered-on report is enough to wait
    // for it again. The one-second pause that follows a lost link doesn't apply: the clock isn't
    // moved before the trainer is heard.
    powerOn();
    EXPECT_EQ(link.status(), "Waiting for KICKR…");
    central->advertise(kickr);
    settle();
    EXPECT_EQ(link.status(), "Connected");
}

// The signal comes although no trainer was ever connected, so whoever listens to it must not
// assume an earlier connection.
TEST_F(TrainerConnectionTest, FirstReportOfANewCentralWithBluetoothOffCallsOnDisconnect)
{
    link.scan();
    central->setState(BleCentralState::poweredOff);
    settle();
    EXPECT_EQ(disconnects, 1);
}

// ---------------------------------------------------------------- disconnect

TEST_F(TrainerConnectionTest, UnplugErasesTheSavedTrainerAndDropsTheLink)
{
    connectTrainer(FakeTrainers::powerTrainer(kickr, "KICKR"));
    QSignalSpy saved(&link, &TrainerConnection::savedNameChanged);
    central->takeCalls();

    // The first argument decides whether the saved trainer is erased, the second is the status to
    // show afterwards. This trainer has no road feel to stop first, so the link is cancelled and
    // the disconnect is complete before the call returns.
    link.disconnect(true, "Pedal to wake your bike");
    EXPECT_THAT(central->calls(), ElementsAre("cancel " + kickr));
    EXPECT_EQ(link.status(), "Pedal to wake your bike");
    EXPECT_FALSE(link.connectedName());
    EXPECT_FALSE(link.firmware());
    EXPECT_FALSE(link.isDisconnecting());
    EXPECT_FALSE(preferences.contains("trainerID"));
    EXPECT_FALSE(preferences.contains("trainerName"));
    EXPECT_FALSE(link.savedName());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(disconnects, 1);

    // Stray callbacks after the disconnect change nothing, and nothing reconnects.
    central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(250));
    settle();
    // Five seconds is well past the one-second pause after which a lost trainer would be looked
    // for again.
    run(5.0, 0.5);
    EXPECT_EQ(link.watts(), 0);
    EXPECT_EQ(link.status(), "Pedal to wake your bike");
}

TEST_F(TrainerConnectionTest, CancelKeepsTheSavedTrainer)
{
    FakeBleCentral::Peripheral slow = FakeTrainers::powerTrainer(kickr, "KICKR");
    slow.answersConnect = false;
    scripted.append(slow);
    preferences.setString("trainerID", kickr);
    scanAndHear({kickr});
    link.connect(kickr);
    link.disconnect(false, "Connection canceled. Pedal and try again.");
    EXPECT_EQ(link.status(), "Connection canceled. Pedal and try again.");
    EXPECT_FALSE(link.connecting());
    EXPECT_EQ(preferences.string("trainerID"), kickr);
    // 16 s is past the 15 s connection limit. If that were still running, the status would change
    // to "Couldn't connect. Wake the bike and try again."
    run(16.0, 0.5); // the limit was cancelled with it
    EXPECT_EQ(link.status(), "Connection canceled. Pedal and try again.");
}

// ---------------------------------------------------------------- lifetime

// The owner may drop the link from inside its own callbacks; nothing may touch the freed link, and
// the central it was told by goes once its signal has returned.
struct DestroyCase {
    const char* name;
    bool roadFeel;
    bool byReading; // onReading destroys the link; else onDisconnect does
    // The call may destroy the link before it returns, so a trigger must not use its link
    // reference after the step that sets off the signal.
    std::function<void(FakeBleCentral&, TrainerConnection&)> trigger;
};

void PrintTo(const DestroyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Doesn't use the rig, because the link has to be held by a pointer that a callback can reset.
class LinkDestroyedByItsCallback : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(LinkDestroyedByItsCallback, NothingTouchesTheFreedLink)
{
    const QString kickr = TrainerRig::kickr;
    ManualClock clock{1000.0};
    MemoryPreferences preferences;
    FakeBleCentral* central = nullptr;
    // The factory hands ownership to the link and keeps only a plain pointer to the fake. That
    // pointer is null until scan() makes the central, and it may dangle once the link is gone.
    auto link = std::make_unique<TrainerConnection>(preferences, clock, [&] {
        auto made = std::make_unique<FakeBleCentral>(&clock);
        central = made.get();
        central->addPeripheral(GetParam().roadFeel ? FakeTrainers::tacx(kickr, "Tacx NEO")
                                                   : FakeTrainers::powerTrainer(kickr, "KICKR"));
        return made;
    });
    link->scan();
    central->setState(BleCentralState::poweredOn);
    central->deliver();
    central->advertise(kickr);
    central->deliver();
    link->connect(kickr);
    central->deliver();
    ASSERT_TRUE(link->connectedName());
    if (GetParam().roadFeel) {
        // The rattle is started while writes are still answered, and only then are the replies
        // held back. When the trigger runs, the link therefore has road feel in progress and can't
        // count on an answer to anything it writes.
        link->setRattle(RattleLevel::meltdown, 1.0);
        central->deliver();
        central->setWriteReply(FakeBleCentral::WriteReply::hold);
    }

    // Runs inside the link's own signal, so the link is freed while its code is still on the call
    // stack. It must not touch its members after the signal returns.
    const auto destroy = [&] { link.reset(); };
    if (GetParam().byReading)
        QObject::connect(link.get(), &TrainerConnection::readingDecoded, [&](const PowerReading&) { destroy(); });
    else
        QObject::connect(link.get(), &TrainerConnection::disconnected, destroy);
    // Turns null by itself when the fake is deleted, which tells deliver() when the plain pointer
    // may no longer be used.
    const QPointer<FakeBleCentral> centralAlive(central);
    GetParam().trigger(*central, *link);
    const auto deliver = [&] {
        if (centralAlive)
            central->deliver();
    };
    deliver();
    // Up to 40 steps of 0.05 s give the link two seconds to reach the signal. That matters for the
    // disconnect that first has to stop the road feel: with replies held back, it can't wait for
    // an answer and has to end by the clock.
    for (int i = 0; i < 40 && link; ++i) {
        clock.advance(0.05);
        deliver();
    }
    ASSERT_FALSE(link);
    clock.advance(30.0); // no timer of the link is left to fire
    deliver();
    // The central is released through a deferred delete, so that it outlives the signal it is
    // still sending. No event loop is running at this point to carry that out, so the pending
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(centralAlive);
}

// The two flags after the name are roadFeel and byReading. Each kind of ending, a loss or a
// disconnect, appears without and with road feel, because with it there may still be a write to
// finish when the link goes away.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, LinkDestroyedByItsCallback,
    ::testing::Values(
        DestroyCase{"OnLoss", false, false, [](FakeBleCentral& c, TrainerConnection&) { c.drop(TrainerRig::kickr); }},
        DestroyCase{"OnLossWithRattleOwed", true, false,
                    [](FakeBleCentral& c, TrainerConnection&) { c.drop(TrainerRig::kickr); }},
        DestroyCase{"OnBluetoothOff", false, false,
                    [](FakeBleCentral& c, TrainerConnection&) { c.setState(BleCentralState::poweredOff); }},
        DestroyCase{"AtTheEndOfADisconnect", false, false,
                    [](FakeBleCentral&, TrainerConnection& l) { l.disconnect(true, "Pedal to wake your bike"); }},
        DestroyCase{"AtTheEndOfADisconnectAfterItsStop", true, false,
                    [](FakeBleCentral&, TrainerConnection& l) { l.disconnect(true, "Pedal to wake your bike"); }},
        DestroyCase{"OnAReading", false, true,
                    [](FakeBleCentral& c, TrainerConnection&) {
                        c.notify(TrainerRig::kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(200));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
