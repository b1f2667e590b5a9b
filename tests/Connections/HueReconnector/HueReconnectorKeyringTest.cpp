// The saved-Bridge reconnect end to end: the pairing in a real gnome-keyring (private D-Bus session,
// tests/support/with-keyring) and a loopback HTTPS Bridge with certificates made at test time.
#include "Connections/HueReconnector/HueReconnector.h"

#include "Connections/HueAPI/CredentialStore.h"
#include "support/AwaitTask.h"
#include "support/FakeHueBridge.h"
#include "support/ManualClock.h"
#include "support/TestCertificates.h"

#include <QNetworkReply>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

std::string text(const AppError& error)
{
    return error.description().toStdString();
}

// A resource reply with no errors and one light. The same bytes are served by the Bridge and
// decoded by the test, so the expected inventory comes from the decoder and isn't written out by
// hand.
const QByteArray oneLamp = R"({"errors":[],"data":[{"id":"3f1c4a2e-8b7d-4e6f-9a0b-1c2d3e4f5a6b","type":"light",)"
                           R"("metadata":{"name":"Desk lamp"}}]})";

// Starts each test with an empty pairing store and a fresh loopback Bridge. The store is reached
// through static calls and outlives the fixture, so without the removal in SetUp a pairing saved
// by one test would be found by the next.
class LoadSavedConnection : public testing::Test {
protected:
    void SetUp() override
    {
        certificates = TestCertificates::make();
        // A fatal failure in SetUp makes gtest skip the test body, so neither the lines below nor
        // the tests dereference a null pointer.
        ASSERT_TRUE(certificates);
        bridge = std::make_unique<FakeHueBridge>(certificates->bridge);
        bridge->routeTypicalBridge();
        // This has to succeed with nothing stored too, as after a test that saved no pairing.
        const auto removed = awaitTask(CredentialStore::remove()).value();
        ASSERT_TRUE(removed.ok()) << text(removed.error());
    }

    // Matches the certificate the fixture's Bridge presents. The host carries no port: the Bridge
    // listens on a port of its own, which load() passes separately.
    HueCredentials pairing() const
    {
        return {QStringLiteral("127.0.0.1"), QStringLiteral("001788fffe23bfc2"),
                QString::fromLatin1(FakeHueBridge::applicationKey), QString::fromLatin1(FakeHueBridge::clientKey)};
    }

    void save(const HueCredentials& credentials)
    {
        const auto saved = awaitTask(CredentialStore::save(credentials)).value();
        ASSERT_TRUE(saved.ok()) << text(saved.error());
    }

    // Runs the load to its end and returns its outcome. The test root is passed as the trust
    // anchor, since the fake Bridge's certificate is issued under it. Without `port` the load goes
    // to the fake Bridge; a test passes one to aim at an address where nothing answers.
    HueReconnector::Outcome load(std::optional<QString> expectedBridgeID = std::nullopt, CancelToken cancel = {},
                                 std::optional<quint16> port = std::nullopt)
    {
        return awaitTask(
                   HueReconnector::loadSavedConnection(clock, std::move(expectedBridgeID), std::move(cancel),
                                                       {port.value_or(bridge->port()), QList{certificates->root}}))
            .value();
    }

    // No test in this class advances it, so time on this clock stands still while the keyring and
    // the sockets work in real time.
    ManualClock clock;
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<FakeHueBridge> bridge;
};

} // namespace

// An empty store is a success holding no connection, not an error, and it ends before the Bridge
// is asked for anything. The reconnector is already idle when the outcome is delivered.
TEST_F(LoadSavedConnection, NoSavedPairingCompletesWithNoneAfterGoingIdle)
{
    HueReconnector reconnector;
    std::vector<std::string> events;
    std::optional<HueReconnector::Outcome> outcome;
    QObject::connect(&reconnector, &HueReconnector::runningChanged,
                     [&](bool running) { events.push_back(running ? "running" : "idle"); });
    reconnector.start(
        [this](CancelToken token) {
            return HueReconnector::loadSavedConnection(clock, std::nullopt, token,
                                                       {bridge->port(), QList{certificates->root}});
        },
        [&](HueReconnector::Outcome result) {
            events.push_back("completed");
            outcome.emplace(std::move(result));
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(events, (std::vector<std::string>{"running", "idle", "completed"}));
    ASSERT_TRUE(outcome->ok()) << text(outcome->error());
    EXPECT_FALSE((*outcome)->has_value());
    EXPECT_TRUE(bridge->requests().isEmpty());
}

TEST_F(LoadSavedConnection, SavedPairingReconnectsWithTheInventory)
{
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(oneLamp));
    save(pairing());
    // The recovery record may spell the Bridge ID in upper case.
    const auto outcome = load(QString::fromLatin1(TestCertificates::bridgeID));
    ASSERT_TRUE(outcome.ok()) << text(outcome.error());
    ASSERT_TRUE(outcome->has_value());
    const HueReconnector::Connection& connection = **outcome;
    // The connection carries the pairing as it was saved, whatever the spelling of the expected
    // ID.
    EXPECT_EQ(connection.credentials, pairing());
    ASSERT_TRUE(connection.client);
    EXPECT_EQ(connection.client->credentials(), pairing());

    const auto expected = HueInventory::decode(oneLamp);
    ASSERT_TRUE(expected.ok());
    // Guards the comparison below: if the sample decoded to nothing, two empty inventories would
    // compare equal and prove little.
    ASSERT_EQ(expected->inventory.resources.size(), 1);
    EXPECT_EQ(connection.inventory, expected->inventory);

    const auto requests = bridge->requests("GET", "/clip/v2/resource");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("hue-application-key"), QByteArray(FakeHueBridge::applicationKey));
}

// The expected ID is held against the saved pairing, not against a certificate. Counting
// connections rather than requests shows that not even a handshake was begun.
TEST_F(LoadSavedConnection, AnotherExpectedBridgeFailsBeforeAnyRequest)
{
    save(pairing());
    const auto outcome = load(QString::fromLatin1(TestCertificates::otherBridgeID));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), AppError::message(QStringLiteral(
                                   "Reconnect the original Bridge before restoring the saved light session.")));
    EXPECT_EQ(bridge->connectionCount(), 0);
}

// No ID is expected by the caller here, so the ID in the saved pairing is what the presented
// certificate is judged by. The one connection is the handshake that exposed the other Bridge.
TEST_F(LoadSavedConnection, AnotherBridgeAtTheSavedAddressIsRefusedOnce)
{
    save(pairing());
    bridge->setIdentity(certificates->otherBridge);
    const auto outcome = load();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().description(),
              QStringLiteral("A different Hue Bridge answered at this address. Search again."));
    EXPECT_TRUE(bridge->requests().isEmpty()) << "the application key went to the wrong Bridge";
    EXPECT_EQ(bridge->connectionCount(), 1) << "a refused Bridge is not asked again";
}

TEST_F(LoadSavedConnection, RefusedConnectionIsNotRetried)
{
    save(pairing());
    // A port nobody listens on.
    QTcpServer server;
    // Port 0 lets the system pick a free port. Closing the server again leaves a number at which a
    // connection is refused at once.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = server.serverPort();
    server.close();

    const auto outcome = load(std::nullopt, {}, closed);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().code(), QNetworkReply::ConnectionRefusedError) << text(outcome.error());
    EXPECT_EQ(clock.pendingCount(), 0u) << "a retry is waiting";
}

// The expected errors come from calling HueAPI::create directly with the same pairing, so this
// pins that the load hands them on unchanged without repeating their texts. Neither pairing leads
// to a request.
TEST_F(LoadSavedConnection, DamagedOrUnusablePairingsGiveTheirReadersErrors)
{
    HueCredentials badHost = pairing();
    // The slashes and dots would change the path of a URL built from this host, so it has to be
    // turned down as a host.
    badHost.host = QStringLiteral("bridge/../../api");
    save(badHost);
    auto outcome = load();
    ASSERT_FALSE(outcome.ok());
    const auto refused = HueAPI::create(clock, badHost.host, badHost, std::nullopt, bridge->port());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(outcome.error(), refused.error());

    HueCredentials noClientKey = pairing();
    noClientKey.clientKey.clear();
    save(noClientKey);
    outcome = load();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), HueAPI::create(clock, noClientKey.host, noClientKey).error());
    EXPECT_TRUE(bridge->requests().isEmpty());
}

TEST_F(LoadSavedConnection, CancelledBeforeTheFetchSendsNothing)
{
    // A usable pairing is stored, so the cancellation alone explains why nothing is sent. It is
    // reported as an error of its own, distinct from the empty success of a missing pairing.
    save(pairing());
    CancelToken cancel;
    cancel.cancel();
    const auto outcome = load(std::nullopt, cancel);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), HueReconnector::cancelledError());
    EXPECT_EQ(bridge->connectionCount(), 0);
}
