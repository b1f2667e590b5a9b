// The trust rules over real TLS on loopback: who may answer, and that a refused peer never receives a
// request (and so never sees the application key).
#include "HueAPITestSupport.h"

#include <functional>

namespace {

const std::string notABridge = "That device didn't identify itself as a Hue Bridge.";
const std::string otherBridge = "A different Hue Bridge answered at this address. Search again.";
const std::string badChain = "The Bridge's certificate didn't check out: ";

struct TrustCase {
    std::string name;
    // The certificate the fake Bridge presents.
    std::function<TestCertificates::Identity(TestCertificates&)> identity;
    // The Bridge ID the client was told to expect, through its credentials or on its own.
    std::optional<QString> pairedTo;
    std::optional<QString> expectedID;
    // Absent: accepted. Otherwise the refusal text, or its beginning when `prefixOnly`.
    std::optional<std::string> refusal;
    bool prefixOnly = false;
};

void PrintTo(const TrustCase& row, std::ostream* out)
{
    *out << row.name;
}

class HueTrustMatrix : public HueAPIBridgeTest, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(HueTrustMatrix, RefusedPeersNeverReceiveARequest)
{
    const TrustCase& row = GetParam();
    bridge->routeTypicalBridge();
    bridge->setIdentity(row.identity(*certificates));
    std::optional<HueCredentials> credentials;
    if (row.pairedTo)
        credentials = pairing(*row.pairedTo);
    auto api = client(credentials, row.expectedID);
    ASSERT_TRUE(api);

    // Authenticated when paired, so an accepted request carries the key and a refused one would leak it.
    const auto reply = awaitTask(api->response("/auth/v1", "GET", std::nullopt, credentials.has_value()));
    ASSERT_TRUE(reply) << "the request never ended";
    EXPECT_GE(bridge->connectionCount(), 1) << "the client never reached the server";

    if (!row.refusal) {
        ASSERT_TRUE(reply->ok()) << text(reply->error());
        ASSERT_EQ(bridge->requests().size(), 1);
        if (credentials) {
            EXPECT_EQ(bridge->requests().first().header("hue-application-key"), FakeHueBridge::applicationKey);
        }
        return;
    }
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error().kind(), AppError::Kind::message);
    if (row.prefixOnly)
        EXPECT_TRUE(text(reply->error()).starts_with(*row.refusal)) << text(reply->error());
    else
        EXPECT_EQ(text(reply->error()), *row.refusal);
    EXPECT_TRUE(bridge->requests().isEmpty())
        << "a refused peer received " << bridge->requests().first().path.toStdString();
    // Not even part of a request: once the client has closed the connection, all it sent has been read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->openConnectionCount() == 0; }, 20000))
        << "the refused connection stayed open";
    EXPECT_EQ(bridge->bytesReceived(), 0);
}

const QString bridgeLower = QStringLiteral("001788fffe23bfc2");

INSTANTIATE_TEST_SUITE_P(
    Peers, HueTrustMatrix,
    ::testing::Values(
        TrustCase{"BridgeUnderTheHueRootsWithNothingExpected", [](auto& c) { return c.bridge; }, {}, {}, {}},
        TrustCase{"BridgeUnderTheHueRootsPairedWithIt", [](auto& c) { return c.bridge; }, bridgeLower, {}, {}},
        TrustCase{"ExpectedIDInOtherCaseMatches", [](auto& c) { return c.bridge; }, {}, bridgeLower, {}},
        TrustCase{"ExpectedIDInUpperCaseMatches",
                  [](auto& c) { return c.bridge; },
                  {},
                  QStringLiteral("001788FFFE23BFC2"),
                  {}},
        TrustCase{"OtherBridgeThanExpected", [](auto& c) { return c.otherBridge; }, {}, bridgeLower, otherBridge},
        TrustCase{"OtherBridgeThanPaired", [](auto& c) { return c.otherBridge; }, bridgeLower, {}, otherBridge},
        TrustCase{"PairedIDWinsOverTheExpectedArgument", [](auto& c) { return c.bridge; },
                  QStringLiteral("001788fffe4a7c01"), bridgeLower, otherBridge},
        TrustCase{
            "RogueRootWithTheRightBridgeID", [](auto& c) { return c.rogueBridge; }, bridgeLower, {}, badChain, true},
        TrustCase{"CommonNameThatIsNoBridgeID", [](auto& c) { return c.notABridge; }, {}, {}, notABridge},
        TrustCase{"SeventeenDigitCommonName",
                  [](auto& c) { return c.issue(QStringLiteral("001788FFFE23BFC2A")); },
                  {},
                  {},
                  notABridge},
        // The identity is judged before the chain: a stranger is told apart from a Bridge with a bad chain.
        TrustCase{"RogueRootAndNoBridgeID",
                  [](auto& c) { return c.issue(QStringLiteral("router"), TestCertificates::Issuer::rogueRoot); },
                  {},
                  {},
                  notABridge},
        // A leaf that names the address raises no TLS error at all, so the check after the handshake
        // is the one that must hold the request back.
        TrustCase{"LeafNamingTheAddressWithAnotherBridgeID",
                  [](auto& c) {
                      return c.issue(QStringLiteral("001788FFFE4A7C01"), TestCertificates::Issuer::testRoot,
                                     QStringLiteral("IP:127.0.0.1"));
                  },
                  bridgeLower,
                  {},
                  otherBridge},
        TrustCase{"LeafNamingTheAddressWithNoBridgeID",
                  [](auto& c) {
                      return c.issue(QStringLiteral("127.0.0.1"), TestCertificates::Issuer::testRoot,
                                     QStringLiteral("IP:127.0.0.1"));
                  },
                  {},
                  {},
                  notABridge},
        TrustCase{"LeafNamingTheAddressUnderTheHueRoots",
                  [](auto& c) {
                      return c.issue(QStringLiteral("001788FFFE23BFC2"), TestCertificates::Issuer::testRoot,
                                     QStringLiteral("IP:127.0.0.1"));
                  },
                  bridgeLower,
                  {},
                  {}}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return info.param.name; });

// The client's trust anchors are the roots it was given, not the system's and not the peer's own.
TEST_F(HueAPIBridgeTest, TheBundledHueRootsDoNotTrustTheTestRoot)
{
    bridge->routeTypicalBridge();
    auto made = HueAPI::create(clock, QStringLiteral("127.0.0.1"), pairing(), std::nullopt, bridge->port());
    ASSERT_TRUE(made) << text(made.error());
    const auto reply = awaitTask(made.value()->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok());
    EXPECT_TRUE(text(reply->error()).starts_with(badChain)) << text(reply->error());
    EXPECT_TRUE(bridge->requests().isEmpty());
}

// A refusal belongs to the request it happened to: once the right Bridge answers, the next request
// passes and reports nothing of the earlier one.
TEST_F(HueAPIBridgeTest, ARefusalDoesNotStickToLaterRequests)
{
    bridge->routeTypicalBridge();
    bridge->setIdentity(certificates->rogueBridge);
    auto api = client();
    ASSERT_TRUE(api);
    const auto refused = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok());

    bridge->setIdentity(certificates->bridge);
    const auto accepted = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->ok()) << text(accepted->error());
    EXPECT_EQ(bridge->requests().size(), 1);
}

// A connection kept open from an earlier request is checked again: when another Bridge takes the
// address, a fresh connection to it is refused even though the old one had passed.
TEST_F(HueAPIBridgeTest, EveryConnectionIsChecked)
{
    bridge->routeTypicalBridge();
    auto api = client();
    ASSERT_TRUE(api);
    const auto first = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(first && first->ok());

    bridge->setIdentity(certificates->otherBridge);
    bridge->dropConnections();
    const auto second = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(second);
    ASSERT_FALSE(second->ok());
    EXPECT_EQ(text(second->error()), otherBridge);
    EXPECT_EQ(bridge->requests().size(), 1);
    EXPECT_EQ(bridge->connectionCount(), 2);
}

} // namespace
