// Pairing, refreshing, forgetting and creating an area against a fake Bridge on loopback with the real
// client, and a scripted keyring. The controller runs on virtual time, the sockets on real time: a test
// moves virtual time only once the controller has settled into a wait of a known length, so the times
// at which requests reach the Bridge are exact.
#include "App/SessionStore.h"
#include "AppModelRig.h"
#include "support/LoopbackBridge.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

namespace {

// The refusal a Bridge sends while its button is untouched. The controller shows no message for it
// and waits linkButtonRetrySeconds, a shorter pause than the one after a failed connection.
const QByteArray linkButton = R"([{"error":{"type":101,"address":"","description":"link button not pressed"}}])";
// These identifiers have to match resource.json, because the tests compare what the controller
// picks from that inventory with them. A changed fixture needs the same change here.
const QString fixtureArea = QStringLiteral("1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6");
const QString fixtureLamp = QStringLiteral("3f2e1d0c-9b8a-4765-8432-10fedcba9876");
const QString fixtureRoom = QStringLiteral("b1c2d3e4-f5a6-4b7c-8d9e-0f1a2b3c4d5e");
// Shown between attempts while the Bridge gives no answer. Tests also check that a finished
// pairing doesn't leave this text standing, since it promises another try.
const QString cantReach = QStringLiteral("Can't reach the Bridge yet…");
const QString switching = QStringLiteral("Restore the saved lights on the original Bridge before switching Bridges.");

// Inheriting the rig and the fake Bridge lets a test body reach the clock, the preferences, the
// scripted keyring and the Bridge's request log directly. The setters for failures and stored
// values are used before launch() where they must affect the launch itself.
class AppModelPairing : public ::testing::Test, public AppModelRig, public LoopbackBridge {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startBridge());
        // Pairing clients go to the port the fake Bridge listens on and check its certificate
        // against the test root. A test that needs another port must change this before it calls
        // launch().
        pairingClient = {bridge->port(), QList{certificates->root}};
        // The Bridge is also the context object, so the connection ends with it. The lambda reads
        // the controller's clock, not real time, which is what makes the arrival times comparable
        // with exact sums.
        QObject::connect(bridge.get(), &FakeHueBridge::requestReceived, bridge.get(),
                         [this](const FakeHueBridge::Request& request) {
                             // Other requests, such as the inventory read, are left out so that an
                             // index into pairingRequests is the number of the attempt.
                             if (request.method == "POST" && request.path == "/api")
                                 pairingRequests.append(clock.now());
                         });
    }

    // Requests still in flight resume from the event loop once their client is gone: let them, while
    // this fixture's clock lives.
    void TearDown() override
    {
        // The model goes before the saved connection. Giving up both clients here, and not in the
        // destructor, leaves the loop below time to finish what they had in flight.
        model.reset();
        savedConnection.reset();
        // A plain processEvents() outside a running event loop doesn't carry out deferred
        // deletions, so they are sent explicitly first. Handling one event may post another, which
        // is why there are several rounds.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // A saved pairing whose client talks to the fake Bridge.
    std::optional<HueReconnector::Connection> connectionToBridge(const HueInventory& inventory,
                                                                 const QString& host = "127.0.0.1")
    {
        // The check is an EXPECT because googletest's ASSERT macros return without a value and
        // can't be used in a function that returns one. The caller gets the empty optional if it
        // fails.
        std::optional<HueReconnector::Connection> connection = pairedConnection(clock, inventory, host);
        EXPECT_TRUE(connection);
        return connection;
    }

    static HueInventory fixtureInventory()
    {
        // An unreadable fixture fails the test here but still yields an empty inventory, so the
        // empty optional isn't dereferenced.
        const std::optional<HueInventory> inventory = readFixtureInventory();
        EXPECT_TRUE(inventory);
        return inventory.value_or(HueInventory());
    }

    // Call this before launch(), which is when the controller picks the record up. The light list
    // is empty because the pairing tests depend on the record's Bridge ID and not on its lamps.
    void writeRecoveryFor(const QString& bridgeID)
    {
        const RecoveryRecord record{bridgeID, fixtureArea, QString::fromLatin1(FakeHueBridge::applicationID), {}};
        ASSERT_TRUE(SessionStore::save(record, recoveryPath()).ok());
    }

    // Waits in real time until the controller waits `seconds` on its clock, or the pairing ended.
    bool settlesInto(double seconds)
    {
        return QTest::qWaitFor([&] { return clock.hasDeadlineIn(seconds) || !model->hasPairing(); }, 20000);
    }

    // Only real time passes in here. A pairing that still sits in one of its retry pauses won't
    // end, so the caller must run that pause out on the virtual clock first.
    bool pairingEnds()
    {
        return QTest::qWaitFor([&] { return !model->hasPairing(); }, 20000);
    }

    // Serves refresh, forget and area creation alike. It returns true at once when nothing is
    // running, so it doesn't prove that an operation began; tests that care check hueBusy() right
    // after the call.
    bool busyEnds()
    {
        return QTest::qWaitFor([&] { return !model->hueBusy(); }, 20000);
    }

    QList<double> pairingRequests; // virtual time of each pairing request the Bridge received
};

// --- pairing

TEST_F(AppModelPairing, ButtonPressedAfterTenSecondsPairsAtTheFirstRequestAfterIt)
{
    // Refusals at 0, 1.2, ... 9.6 s; the press comes at 10 s, so the request at 10.8 s succeeds.
    QList<FakeHueBridge::Answer> answers(9, FakeHueBridge::Answer::json(linkButton));
    // The tenth answer hands out the fake Bridge's own application key, which is later looked for
    // both in the keyring and in the header of an inventory read.
    answers.append(FakeHueBridge::Answer::json(QByteArray(R"([{"success":{"username":")") +
                                               FakeHueBridge::applicationKey + R"(","clientkey":")" +
                                               FakeHueBridge::clientKey + R"("}}])"));
    bridge->route("POST", "/api", answers);
    AppModel& m = launch();
    // The focus starts on the Bridge step so that the move to the next unfinished step after the
    // pairing can be seen.
    m.setSetupFocus(SetupItem::bridge);
    const double start = clock.now();

    m.pair("127.0.0.1", QStringLiteral("Living room Bridge"), std::nullopt);
    EXPECT_TRUE(m.hueBusy());
    ASSERT_TRUE(m.hasPairing());
    EXPECT_EQ(m.pairingName(), "Living room Bridge");
    // The limit exists twice: pairingUntil() is on the virtual clock and can be compared exactly,
    // while pairingDeadline() is a real UTC time and needs a few seconds of slack.
    EXPECT_DOUBLE_EQ(m.pairingUntil(), start + 90);
    EXPECT_EQ(m.pairingSecondsLeft(), 90);
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(m.pairingDeadline())), 90, 5);

    // Each round first lets the refusal arrive in real time, then runs out the 1.2 s pause. The
    // ninth round ends at 9 × 1.2 = 10.8 s, when the tenth request goes out and succeeds.
    for (int refusal = 0; refusal < 9; ++refusal) {
        ASSERT_TRUE(settlesInto(AppModel::linkButtonRetrySeconds)) << refusal;
        ASSERT_TRUE(m.hasPairing());
        EXPECT_FALSE(m.hueMessage());
        run(AppModel::linkButtonRetrySeconds);
        // After 1.2 s there are 88.8 s left, and the countdown shows 89: it rounds up, so it
        // doesn't reach 0 while time remains.
        if (refusal == 0) {
            EXPECT_EQ(m.pairingSecondsLeft(), 89);
        }
    }
    // The pairing lasts through the keyring save and the first inventory read, so the connected
    // state and the selection can be checked below without another wait.
    ASSERT_TRUE(pairingEnds());

    ASSERT_EQ(pairingRequests.size(), 10);
    for (qsizetype i = 0; i < pairingRequests.size(); ++i)
        EXPECT_NEAR(pairingRequests[i] - start, 1.2 * double(i), 1e-6) << i;
    EXPECT_FALSE(m.hueMessage()) << m.hueMessageText().toStdString();
    ASSERT_EQ(keyringSaves.size(), 1);
    // The controller may hold the ID in lower case, while the certificate's constant is in upper
    // case, so only the characters are compared.
    EXPECT_EQ(keyringSaves[0].bridgeID.toUpper(), TestCertificates::bridgeID);
    EXPECT_EQ(keyringSaves[0].applicationKey, FakeHueBridge::applicationKey);
    EXPECT_EQ(preferences.string("bridgeHost"), "127.0.0.1");
    EXPECT_EQ(m.bridgeHostText(), "127.0.0.1");
    EXPECT_EQ(m.pairingHost(), "127.0.0.1");
    EXPECT_TRUE(m.hueConnected());
    // No area was stored beforehand, so the controller took the one the inventory offers, together
    // with its lamp, and wrote the choice to the preferences.
    EXPECT_EQ(m.areaID(), fixtureArea);
    EXPECT_EQ(m.selectedLights(), QSet<QString>{fixtureLamp});
    EXPECT_EQ(preferences.string("areaID"), fixtureArea);
    EXPECT_EQ(m.setupFocus(), SetupItem::bike) << "the first item not ready";
    EXPECT_FALSE(m.hueBusy());
    // Of the 90 s, 79.2 were left when the button press was noticed. The countdown belongs to a
    // running pairing and drops to 0 with it.
    EXPECT_EQ(m.pairingSecondsLeft(), 0);
    // The new client is the controller's: a refresh asks the Bridge with the new key.
    m.refreshHue();
    ASSERT_TRUE(busyEnds());
    const auto reads = bridge->requests("GET", "/clip/v2/resource");
    // One read came from the pairing itself and one from the refresh, so the last one shows which
    // key the kept client uses.
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads.last().header("hue-application-key"), FakeHueBridge::applicationKey);
}

TEST_F(AppModelPairing, ButtonNeverPressedEndsAtTheFirstRefusalAfterNinetySeconds)
{
    bridge->route("POST", "/api", FakeHueBridge::Answer::json(linkButton));
    AppModel& m = launch();
    const double start = clock.now();
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    // Without a name from discovery, the address stands in as the name.
    EXPECT_EQ(m.pairingName(), "127.0.0.1");

    // Requests go out at 0, 1.2, 2.4 s and so on. A refusal at 88.8 s still leads to another wait,
    // and the next request falls due at 75 × 1.2 = 90 s. The bound of 100 rounds makes a pairing
    // that doesn't end fail the test instead of hanging it.
    for (int i = 0; i < 100 && m.hasPairing(); ++i) {
        ASSERT_TRUE(settlesInto(AppModel::linkButtonRetrySeconds));
        // settlesInto() also returns when the pairing has ended, and then there is no pause left
        // to run out.
        if (m.hasPairing())
            run(AppModel::linkButtonRetrySeconds);
    }
    ASSERT_TRUE(pairingEnds());
    EXPECT_EQ(m.hueMessageText(), "No button press. Try again.");
    EXPECT_FALSE(m.hueBusy());
    EXPECT_EQ(m.pairingSecondsLeft(), 0);
    ASSERT_GE(pairingRequests.size(), 2);
    // Adding 1.2 repeatedly may land a hair beside 90, hence the tolerance. Together the two
    // checks say that the last request came at the limit or later and the one before it came
    // earlier.
    EXPECT_GE(pairingRequests.last() - start, 90 - 1e-6);
    EXPECT_LT(pairingRequests[pairingRequests.size() - 2] - start, 90);
    EXPECT_TRUE(keyringSaves.isEmpty());
    EXPECT_FALSE(preferences.contains("bridgeHost"));
}

TEST_F(AppModelPairing, ASilentBridgeIsAskedAgainEveryOneAndAHalfSecondsUntilItAnswers)
{
    // A silent answer means the request arrives and gets no reply, so the client's idle timeout
    // has to end it. The third answer is a refusal, which shows the change from the longer pause
    // to the shorter one.
    bridge->route(
        "POST", "/api",
        {FakeHueBridge::Answer::silence(), FakeHueBridge::Answer::silence(), FakeHueBridge::Answer::json(linkButton),
         FakeHueBridge::Answer::json(QByteArray(R"([{"success":{"username":")") + FakeHueBridge::applicationKey +
                                     R"(","clientkey":")" + FakeHueBridge::clientKey + R"("}}])")});
    AppModel& m = launch();
    const double start = clock.now();
    m.pair("127.0.0.1", std::nullopt, std::nullopt);

    for (int silent = 0; silent < 2; ++silent) {
        // The clock stands still until the request has reached the Bridge. Moved earlier, it would
        // make the recorded arrival time later than the moment the request was sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pairingRequests.size() == silent + 1; }, 20000));
        // The client's timeout counts on the virtual clock too, so this ends the silent request
        // without waiting in real time.
        run(HueAPI::idleTimeout);
        ASSERT_TRUE(settlesInto(AppModel::unreachableRetrySeconds));
        EXPECT_EQ(m.hueMessageText(), cantReach);
        run(AppModel::unreachableRetrySeconds);
    }
    // The link-button refusal clears the message again.
    ASSERT_TRUE(settlesInto(AppModel::linkButtonRetrySeconds));
    EXPECT_FALSE(m.hueMessage());
    run(AppModel::linkButtonRetrySeconds);
    ASSERT_TRUE(pairingEnds());
    EXPECT_TRUE(m.hueConnected()) << m.hueMessageText().toStdString();

    // The retry pause starts when the timeout strikes, not when the request was sent, so two
    // silent requests are a full timeout plus the pause apart. The requests therefore come at 0,
    // one and two such periods, and the last one link-button pause after that.
    const double timedOut = HueAPI::idleTimeout + AppModel::unreachableRetrySeconds;
    ASSERT_EQ(pairingRequests.size(), 4);
    EXPECT_NEAR(pairingRequests[1] - start, timedOut, 1e-6);
    EXPECT_NEAR(pairingRequests[2] - start, 2 * timedOut, 1e-6);
    EXPECT_NEAR(pairingRequests[3] - start, 2 * timedOut + AppModel::linkButtonRetrySeconds, 1e-6);
}

TEST_F(AppModelPairing, ARefusedConnectionIsRetriedUntilTheLimitThenTheSystemsTextStands)
{
    // Listening and closing again yields a loopback port that was just free, so a connection to it
    // is refused quickly and no timeout has to run out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    pairingClient.port = closed.serverPort();
    closed.close();
    AppModel& m = launch();
    const double start = clock.now();
    m.pair("127.0.0.1", std::nullopt, std::nullopt);

    int retries = 0;
    while (m.hasPairing() && retries < 100) {
        ASSERT_TRUE(settlesInto(AppModel::unreachableRetrySeconds));
        // The failure at the limit ends the pairing instead of starting another pause, so the last
        // call of settlesInto() may return with nothing to run out.
        if (!m.hasPairing())
            break;
        EXPECT_EQ(m.hueMessageText(), cantReach);
        run(AppModel::unreachableRetrySeconds);
        ++retries;
    }
    ASSERT_TRUE(pairingEnds());
    // The first attempt is at 0 s and one more follows each pause. The sixtieth pause ends at 60 ×
    // 1.5 = 90 s, and the failure of the attempt made there is final, so 61 attempts make 60
    // retries.
    EXPECT_EQ(retries, 60) << "a new request every 1.5 s for 90 s";
    EXPECT_GE(clock.now() - start, 90 - 1e-6);
    // The final text comes from the system and varies with it, so the test asks only that there is
    // one and that it no longer promises a retry.
    EXPECT_FALSE(m.hueMessageText().isEmpty());
    EXPECT_NE(m.hueMessageText(), cantReach);
    EXPECT_FALSE(m.hueBusy());
}

// One row per way of naming a Bridge while a recovery record for the fake Bridge is pending.
struct RecoveryCase {
    const char* name;
    std::optional<QString> expectedID; // absent: a typed address
    // True when the given ID alone settles the matter, before a connection is opened.
    bool refusedAtOnce;

    // googletest finds this by argument-dependent lookup and prints the row's name in a failure
    // instead of its raw bytes.
    friend void PrintTo(const RecoveryCase& row, std::ostream* out) { *out << row.name; }
};

class PairingWithARecovery : public AppModelPairing, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(PairingWithARecovery, OnlyTheRecoverysBridgeMayBePaired)
{
    const RecoveryCase& row = GetParam();
    // Written in lower case, whereas the row for the same Bridge passes its ID in upper case: that
    // pairing succeeds only if the comparison ignores case.
    writeRecoveryFor(QStringLiteral("001788fffe23bfc2")); // the fake Bridge's own ID
    AppModel& m = launch();
    ASSERT_TRUE(m.hasRecovery());

    m.pair("127.0.0.1", std::nullopt, row.expectedID);
    if (row.refusedAtOnce) {
        EXPECT_EQ(m.hueMessageText(), switching);
        EXPECT_FALSE(m.hueBusy());
        EXPECT_FALSE(m.hasPairing());
        // A connection opened by mistake would need a moment of real time to reach the Bridge, so
        // the count is read after a short wait.
        QTest::qWait(50);
        EXPECT_EQ(bridge->connectionCount(), 0);
        return;
    }
    ASSERT_TRUE(pairingEnds());
    EXPECT_TRUE(m.hueConnected()) << m.hueMessageText().toStdString();
    EXPECT_EQ(keyringSaves.size(), 1);
}

// An address given as an identifier is compared as an identifier and so doesn't match the record.
// Without an identifier there is nothing to compare yet; the attempt goes ahead, and the
// certificate decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairingWithARecovery,
    ::testing::Values(RecoveryCase{"AnotherBridge", QString(TestCertificates::otherBridgeID), true},
                      RecoveryCase{"AnAddressForAnIdentifier", QStringLiteral("127.0.0.1"), true},
                      RecoveryCase{"TheSameBridgeInUpperCase", QString(TestCertificates::bridgeID), false},
                      RecoveryCase{"ATypedAddressOfTheSameBridge", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppModelPairing, ATypedAddressOfAnotherBridgeFailsTheRecoverysCertificateCheck)
{
    writeRecoveryFor(QString::fromLatin1(TestCertificates::otherBridgeID));
    AppModel& m = launch();
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    // No virtual time is run here, so the pairing has to end on its first attempt: a certificate
    // of the wrong Bridge is not retried the way an unreachable Bridge is.
    ASSERT_TRUE(pairingEnds());
    EXPECT_FALSE(m.hueMessageText().isEmpty());
    EXPECT_NE(m.hueMessageText(), cantReach);
    // The check takes place in the TLS handshake, before the request is written, so nothing of the
    // request, not even its headers, arrives.
    EXPECT_EQ(bridge->bytesReceived(), 0) << "the refused Bridge sees no request";
    EXPECT_TRUE(keyringSaves.isEmpty());
    EXPECT_FALSE(m.hueBusy());
}

TEST_F(AppModelPairing, AFoundBridgesIDIsTrustedInAdvance)
{
    // The fake Bridge's certificate names another Bridge than discovery found.
    AppModel& m = launch();
    // There is no recovery record in this test, so the expected ID comes from the third argument
    // alone.
    m.pair("127.0.0.1", QStringLiteral("Hue Bridge"), QString(TestCertificates::otherBridgeID));
    ASSERT_TRUE(pairingEnds());
    EXPECT_FALSE(m.hueMessageText().isEmpty());
    EXPECT_EQ(bridge->bytesReceived(), 0);
    EXPECT_FALSE(m.hueConnected());
}

TEST_F(AppModelPairing, IsRefusedWhileBusyOutsideIdleAndWhileQuitting)
{
    // Holding back the keyring's answer keeps the reconnect of the launch unfinished, which is
    // what makes the controller busy for the first attempt.
    holdSavedLoad = true;
    AppModel& m = launch();
    ASSERT_TRUE(m.reconnectingHue());
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    EXPECT_FALSE(m.hasPairing());
    m.cancelHueReconnect();
    ASSERT_FALSE(m.hueBusy());

    // The demo allows a session without a Bridge or a trainer, so the second attempt meets a phase
    // other than idle.
    m.setDemo(true);
    m.start();
    ASSERT_NE(m.phase(), SessionPhase::idle);
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    EXPECT_FALSE(m.hasPairing());
    m.stop(false);
    // Stopping takes some virtual time. Waiting for idle makes sure that the next attempt is
    // refused because of the quit and not because of the session.
    ASSERT_TRUE(runUntil([&] { return m.phase() == SessionPhase::idle; }));

    // The coroutine runs up to its first suspension when it is called, so quitting() is true
    // without awaiting it. The task is kept in a variable for the rest of the test.
    auto quit = m.prepareToQuit();
    ASSERT_TRUE(m.quitting());
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    EXPECT_FALSE(m.hasPairing());
    EXPECT_FALSE(m.hueBusy());
    EXPECT_EQ(bridge->connectionCount(), 0);
}

TEST_F(AppModelPairing, CancellingEndsThePairingWithoutAWordDuringAWaitOrARequest)
{
    // One answer for each of the two pairings below: the first is cancelled in the pause after a
    // refusal, the second while its request is unanswered.
    bridge->route("POST", "/api", {FakeHueBridge::Answer::json(linkButton), FakeHueBridge::Answer::silence()});
    AppModel& m = launch();
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    ASSERT_TRUE(settlesInto(AppModel::linkButtonRetrySeconds));
    m.cancelPairing();
    ASSERT_TRUE(pairingEnds());
    EXPECT_FALSE(m.hueBusy());
    EXPECT_FALSE(m.hueMessage());
    EXPECT_EQ(m.pairingSecondsLeft(), 0);
    // Five virtual seconds are well past the 1.2 s pause, so a retry that survived the cancel
    // would be sent now; the real wait gives it time to arrive.
    run(5);
    QTest::qWait(50);
    EXPECT_EQ(pairingRequests.size(), 1);

    // Again, cancelled while the Bridge has not answered.
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pairingRequests.size() == 2; }, 20000));
    m.cancelPairing();
    // The clock isn't moved after this cancel, so the pairing must end without waiting for the
    // request's idle timeout.
    ASSERT_TRUE(pairingEnds());
    EXPECT_FALSE(m.hueMessage()) << m.hueMessageText().toStdString();
    EXPECT_FALSE(m.hueBusy());
    EXPECT_TRUE(keyringSaves.isEmpty());
}

TEST_F(AppModelPairing, AKeyringThatCannotSaveEndsThePairingWithItsText)
{
    // The Bridge does hand out a key here, and the failure comes at the next step. The absent host
    // preference and inventory read below show that both come after a successful save.
    keyringSaveFailure = AppError::message(QStringLiteral("Couldn't save the Hue connection in keyring (5)."));
    AppModel& m = launch();
    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    ASSERT_TRUE(pairingEnds());
    EXPECT_EQ(m.hueMessageText(), "Couldn't save the Hue connection in keyring (5).");
    EXPECT_FALSE(preferences.contains("bridgeHost"));
    EXPECT_FALSE(m.hueConnected());
    EXPECT_TRUE(bridge->requests("GET", "/clip/v2/resource").isEmpty());
}

TEST_F(AppModelPairing, AFailedInventoryAfterANewPairingShowsNoLampsOfTheBridgeBefore)
{
    savedConnection = bridgeWith(clock, fixtureInventory());
    AppModel& m = launch();
    ASSERT_TRUE(m.hueConnected());
    // Makes sure there are old lamps that could wrongly stay; without them the emptiness check
    // below would prove nothing.
    ASSERT_FALSE(m.realInventory().resources.isEmpty());
    // The body is well formed and merely empty, so it is the status 503 that has to make the read
    // fail.
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(R"({"errors":[],"data":[]})", 503));

    m.pair("127.0.0.1", std::nullopt, std::nullopt);
    ASSERT_TRUE(pairingEnds());
    EXPECT_FALSE(m.hueMessageText().isEmpty());
    EXPECT_FALSE(m.hueConnected());
    EXPECT_TRUE(m.realInventory().resources.isEmpty());
    EXPECT_FALSE(m.isReady(SetupItem::lamps));
    // The pairing itself stands: saved, and the new Bridge's host everywhere.
    EXPECT_EQ(keyringSaves.size(), 1);
    EXPECT_EQ(preferences.string("bridgeHost"), "127.0.0.1");
    EXPECT_EQ(m.bridgeHostText(), "127.0.0.1");
    // Its client is kept: a refresh that works connects it.
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::fixture(QStringLiteral("resource.json")));
    m.refreshHue();
    ASSERT_TRUE(busyEnds());
    EXPECT_TRUE(m.hueConnected());
    EXPECT_EQ(m.selectedLights(), QSet<QString>{fixtureLamp});
}

// --- reconnect at launch

TEST_F(AppModelPairing, ReconnectAtLaunch)
{
    {
        AppModel& m = launch();
        EXPECT_EQ(savedLoads, 1);
        EXPECT_FALSE(m.hueMessage()) << "nothing saved: nothing to say";
        EXPECT_FALSE(m.hueConnected());
        EXPECT_FALSE(m.hueBusy());
    }
    {
        savedLoadFailure = AppError::message(QStringLiteral("Keyring locked."));
        AppModel& m = launch();
        EXPECT_EQ(m.hueMessageText(),
                  "Saved Bridge unavailable: Keyring locked. Select your Bridge to reconnect, or try the demo.");
        EXPECT_FALSE(m.hueConnected());
        EXPECT_FALSE(m.hueBusy());
        // The scripted failure stays until it is reset, and would otherwise hit the next launch as
        // well.
        savedLoadFailure.reset();
    }
    {
        preferences.setString("areaID", fixtureArea);
        // The second ID is not in the inventory. The launch drops it from the selection and writes
        // the shortened list back to the preferences.
        preferences.setStringList("selectedLights", {fixtureLamp, QStringLiteral("gone")});
        // The host comes with the saved connection and differs from the loopback address, so the
        // checks show that it is carried into the text, the pairing field and the preferences.
        savedConnection = connectionToBridge(fixtureInventory(), QStringLiteral("bridge.local"));
        AppModel& m = launch();
        EXPECT_TRUE(m.hueConnected());
        EXPECT_FALSE(m.hueBusy());
        EXPECT_EQ(m.bridgeHostText(), "bridge.local");
        EXPECT_EQ(m.pairingHost(), "bridge.local");
        EXPECT_EQ(preferences.string("bridgeHost"), "bridge.local");
        EXPECT_EQ(m.areaID(), fixtureArea);
        EXPECT_EQ(m.selectedLights(), QSet<QString>{fixtureLamp});
        EXPECT_EQ(preferences.stringList("selectedLights"), QStringList{fixtureLamp});
    }
}

// --- refresh and forget

TEST_F(AppModelPairing, RefreshReloadsTheInventoryAndAFailureDisconnectsButKeepsTheClient)
{
    // The connection starts with an empty inventory: connected, but with no area to choose. An
    // area that appears after the refresh must therefore come from the Bridge's reply.
    savedConnection = connectionToBridge(HueInventory());
    AppModel& m = launch();
    ASSERT_TRUE(m.hueConnected());
    ASSERT_EQ(m.areaID(), "");

    m.refreshHue();
    EXPECT_TRUE(m.hueBusy());
    m.refreshHue(); // refused while the first runs
    ASSERT_TRUE(busyEnds());
    EXPECT_EQ(bridge->requests("GET", "/clip/v2/resource").size(), 1);
    EXPECT_EQ(m.areaID(), fixtureArea) << "repaired against the new inventory";
    EXPECT_EQ(m.selectedLights(), QSet<QString>{fixtureLamp});

    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(R"({"errors":[],"data":[]})", 503));
    // The old text shows that a failure replaces the message that stood before.
    m.setHueMessage(QStringLiteral("old"));
    m.refreshHue();
    ASSERT_TRUE(busyEnds());
    EXPECT_FALSE(m.hueConnected());
    EXPECT_FALSE(m.hueMessageText().isEmpty());
    EXPECT_NE(m.hueMessageText(), "old");

    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::fixture(QStringLiteral("resource.json")));
    // Succeeds without a new pairing, so the failed refresh marked the Bridge as disconnected but
    // kept its client. Success also clears the failure's text.
    m.refreshHue();
    ASSERT_TRUE(busyEnds());
    EXPECT_TRUE(m.hueConnected());
    EXPECT_FALSE(m.hueMessage());
}

// The chosen area is what the current inventory says of it, after a refresh and across the demo.
TEST_F(AppModelPairing, TheChosenAreaIsTheOneTheCurrentInventoryHolds)
{
    savedConnection = connectionToBridge(fixtureInventory());
    AppModel& m = launch();
    ASSERT_TRUE(m.hueConnected());
    ASSERT_EQ(m.areaID(), fixtureArea);
    ASSERT_TRUE(m.area());

    // The same area, renamed on the Bridge.
    QFile fixture(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QJsonObject reply = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonArray data = reply.value("data").toArray();
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Qt's JSON objects and arrays are values, so this is a copy: the changed resource has to
        // be put back into the array, and the array into the reply.
        QJsonObject resource = data[i].toObject();
        if (resource.value("id").toString() == fixtureArea) {
            resource.insert("metadata", QJsonObject{{"name", "Renamed"}});
            data[i] = resource;
        }
    }
    reply.insert("data", data);
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(QJsonDocument(reply).toJson()));
    m.refreshHue();
    ASSERT_TRUE(busyEnds());
    ASSERT_TRUE(m.area());
    EXPECT_EQ(m.area()->name(), "Renamed");

    m.setDemo(true);
    ASSERT_TRUE(m.area());
    EXPECT_EQ(m.area()->id, QString::fromLatin1(Demo::areaID));
    // Leaving the demo brings back the real area with its new name, so the demo didn't replace the
    // real inventory.
    m.setDemo(false);
    ASSERT_TRUE(m.area());
    EXPECT_EQ(m.area()->id, fixtureArea);
    EXPECT_EQ(m.area()->name(), "Renamed");

    // An area the Bridge no longer lists is no choice at all.
    data = QJsonArray();
    for (const QJsonValue& resource : reply.value("data").toArray()) {
        if (resource.toObject().value("id").toString() != fixtureArea)
            data.append(resource);
    }
    reply.insert("data", data);
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(QJsonDocument(reply).toJson()));
    m.refreshHue();
    ASSERT_TRUE(busyEnds());
    // Both outcomes are allowed, no area or a different one, as long as the vanished area isn't
    // reported and hasArea() agrees with area().
    EXPECT_FALSE(m.area() && m.area()->id == fixtureArea);
    EXPECT_EQ(m.hasArea(), m.area().has_value());
}

TEST_F(AppModelPairing, RefreshInTheDemoLeavesTheDemoSelection)
{
    savedConnection = connectionToBridge(fixtureInventory());
    AppModel& m = launch();
    m.setDemo(true);
    // The refresh goes to the real Bridge even in the demo. Its result updates the connection, but
    // the area it would choose must not replace the demo's.
    m.refreshHue();
    ASSERT_TRUE(busyEnds());
    EXPECT_EQ(m.areaID(), QString::fromLatin1(Demo::areaID));
    EXPECT_TRUE(m.hueConnected());
}

TEST_F(AppModelPairing, RefreshWithoutABridgeAndForgetWithARecoveryAreRefused)
{
    // This one record serves the second refusal: while it is pending, forgetting is turned down
    // before the keyring is touched. The refresh is refused because no connection was saved.
    writeRecoveryFor(QStringLiteral("001788fffe23bfc2"));
    AppModel& m = launch();
    m.refreshHue();
    EXPECT_FALSE(m.hueBusy());
    m.forgetHue();
    EXPECT_FALSE(m.hueBusy());
    EXPECT_EQ(keyringRemovals, 0);
}

TEST_F(AppModelPairing, ForgetRemovesThePairingAndTheSelectionButNotTheStoredOne)
{
    savedConnection = connectionToBridge(fixtureInventory());
    AppModel& m = launch();
    ASSERT_TRUE(m.hueConnected());
    m.setHueMessage(QStringLiteral("kept"));

    m.forgetHue();
    ASSERT_TRUE(busyEnds());
    EXPECT_EQ(keyringRemovals, 1);
    EXPECT_FALSE(preferences.contains("bridgeHost"));
    EXPECT_FALSE(m.hueConnected());
    EXPECT_TRUE(m.realInventory().resources.isEmpty());
    EXPECT_FALSE(m.bridgeHost());
    EXPECT_EQ(m.areaID(), "");
    EXPECT_TRUE(m.selectedLights().isEmpty());
    // Only the controller's selection is cleared. The stored area and lamps stay, and a later
    // launch or pairing can check them against the inventory it gets.
    EXPECT_EQ(preferences.string("areaID"), fixtureArea);
    EXPECT_EQ(preferences.stringList("selectedLights"), QStringList{fixtureLamp});
    // The address stays in the pairing field even though there is no current host any more.
    EXPECT_EQ(m.pairingHost(), "127.0.0.1");
    EXPECT_EQ(m.hueMessageText(), "kept");
    m.refreshHue();
    EXPECT_FALSE(m.hueBusy()) << "no client left to ask";
}

TEST_F(AppModelPairing, ForgetInTheDemoKeepsTheDemoSelectionAndAFailureGoesToTheBanner)
{
    savedConnection = connectionToBridge(fixtureInventory());
    AppModel& m = launch();
    m.setDemo(true);
    // Removing the keyring item comes first. When it fails, the connection and the stored host
    // remain as they were, and the text goes to the general error instead of the Hue message.
    keyringRemoveFailure = AppError::message(QStringLiteral("Couldn't remove the Hue keyring item (5)."));
    m.forgetHue();
    ASSERT_TRUE(busyEnds());
    EXPECT_EQ(m.errorText(), "Couldn't remove the Hue keyring item (5).");
    EXPECT_FALSE(m.hueMessage());
    EXPECT_TRUE(m.hueConnected());
    EXPECT_TRUE(preferences.contains("bridgeHost"));

    keyringRemoveFailure.reset();
    m.forgetHue();
    ASSERT_TRUE(busyEnds());
    EXPECT_FALSE(m.hueConnected());
    // This time the pairing is gone, yet the selection on show is the demo's and is left alone.
    EXPECT_EQ(m.areaID(), QString::fromLatin1(Demo::areaID));
    EXPECT_EQ(m.selectedLights(), Demo::lampIDs(Demo::defaultLamps));
}

// --- creating an area

class AreaCreation : public AppModelPairing {
protected:
    static constexpr const char* newArea = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";

    // The fixture with a second area, as the Bridge lists it once the area was made.
    static QByteArray withNewArea()
    {
        QFile fixture(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        QJsonObject reply = QJsonDocument::fromJson(fixture.readAll()).object();
        QJsonArray data = reply.value("data").toArray();
        // The loop runs over a copy because its body appends to data. The appended area is a copy
        // of the fixture's, with the same channels and so the same lamp, under a new ID and name.
        for (const QJsonValue& entry : QJsonArray(data)) {
            QJsonObject resource = entry.toObject();
            if (resource.value("type") == "entertainment_configuration") {
                resource.insert("id", newArea);
                resource.insert("metadata", QJsonObject{{"name", "Glowmill · Living room"}});
                data.append(resource);
            }
        }
        reply.insert("data", data);
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
};

TEST_F(AreaCreation, NamesTheAreaAfterTheRoomAndChoosesItWithAllItsLamps)
{
    bridge->route("POST", "/clip/v2/resource/entertainment_configuration",
                  FakeHueBridge::Answer::json(QByteArray(R"({"errors":[],"data":[{"rid":")") + newArea +
                                              R"(","rtype":"entertainment_configuration"}]})"));
    // The longer list can be routed in advance, because the launch takes its inventory from the
    // saved connection and doesn't ask the Bridge.
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(withNewArea()));
    preferences.setString("areaID", fixtureArea);
    // An empty stored selection is respected at launch. The lamp selected at the end can then only
    // come from choosing the new area.
    preferences.setStringList("selectedLights", {});
    savedConnection = connectionToBridge(fixtureInventory());
    AppModel& m = launch();
    ASSERT_TRUE(m.selectedLights().isEmpty());
    m.setSetupFocus(SetupItem::lamps);

    m.createArea(fixtureRoom);
    EXPECT_TRUE(m.hueBusy());
    m.createArea(fixtureRoom); // a second one waits for the first
    ASSERT_TRUE(busyEnds());

    const auto posts = bridge->requests("POST", "/clip/v2/resource/entertainment_configuration");
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts[0].body).object();
    // The name is the application's prefix followed by the room's name from the inventory, not its
    // ID.
    EXPECT_EQ(body.value("metadata").toObject().value("name").toString(), "Glowmill · Living room");
    EXPECT_FALSE(m.hueMessage()) << m.hueMessageText().toStdString();
    EXPECT_EQ(m.areaID(), newArea);
    EXPECT_EQ(m.selectedLights(), QSet<QString>{fixtureLamp});
    EXPECT_EQ(preferences.string("areaID"), newArea);
    EXPECT_EQ(m.setupFocus(), SetupItem::lamps);
}

TEST_F(AreaCreation, AFailureSaysSoAndChangesNothing)
{
    savedConnection = connectionToBridge(fixtureInventory());
    AppModel& m = launch();
    // Copies taken before the first failure; both failures below are measured against this
    // inventory.
    const HueInventory before = m.realInventory();
    const QSet<QString> selection = m.selectedLights();

    bridge->route("POST", "/clip/v2/resource/entertainment_configuration",
                  FakeHueBridge::Answer::json(R"({"errors":[{"description":"no room"}],"data":[]})", 400));
    m.createArea(fixtureRoom);
    ASSERT_TRUE(busyEnds());
    EXPECT_TRUE(m.hueMessageText().startsWith("Couldn't create the area: ")) << m.hueMessageText().toStdString();
    // The prefix alone would not tell the user the cause, so some text must follow it.
    EXPECT_GT(m.hueMessageText().size(), QStringLiteral("Couldn't create the area: ").size());
    EXPECT_EQ(m.realInventory(), before);
    EXPECT_EQ(m.selectedLights(), selection);

    // Made, but the list that would show it fails: the same message, the old list.
    bridge->route("POST", "/clip/v2/resource/entertainment_configuration",
                  FakeHueBridge::Answer::json(QByteArray(R"({"errors":[],"data":[{"rid":")") + newArea +
                                              R"(","rtype":"entertainment_configuration"}]})"));
    // Creation takes two requests, the POST and then a fresh inventory. With the second one cut
    // off, the area exists on the Bridge, but the controller keeps its former list and choice.
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::hangUp());
    m.createArea(fixtureRoom);
    ASSERT_TRUE(busyEnds());
    EXPECT_TRUE(m.hueMessageText().startsWith("Couldn't create the area: "));
    EXPECT_EQ(m.realInventory(), before);
    EXPECT_EQ(m.areaID(), fixtureArea);
}

TEST_F(AreaCreation, ARoomThatIsNotThereOrOffersNoLampIsRefused)
{
    savedConnection = connectionToBridge(fixtureInventory());
    AppModel& m = launch();
    // Well formed, but the ID of no resource in the inventory.
    m.createArea(QStringLiteral("0f0f0f0f-0f0f-4f0f-8f0f-0f0f0f0f0f0f"));
    EXPECT_FALSE(m.hueBusy());
    // This ID does exist, so a lookup that ignored the resource's type would accept it.
    m.createArea(fixtureArea); // an area, not a room
    EXPECT_FALSE(m.hueBusy());
    // The whole log is empty: both calls were refused from the inventory at hand, and the launch
    // sent nothing either.
    EXPECT_TRUE(bridge->requests().isEmpty());
}

} // namespace
