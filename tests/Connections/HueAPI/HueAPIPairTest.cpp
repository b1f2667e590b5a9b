// Link-button pairing against the loopback Bridge: every shape of reply, and the Bridge ID taken from
// the certificate of the connection that answered.
#include "HueAPITestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Answer = FakeHueBridge::Answer;

const std::string noCredentials = "Hue didn't return Entertainment credentials. Try pairing again.";
const std::string unexpected = "Unexpected Hue pairing response.";
// This is the bare list element, without brackets, so that rows can wrap it, add elements after it
// or open it up: chopped(1) takes off the outer closing brace to place an "error" member beside
// "success".
const QByteArray success =
    R"({"success":{"username":"fake-application-key-0123456789abcdefABCD","clientkey":"0123456789ABCDEF0123456789ABCDEF"}})";

struct PairCase {
    std::string name;
    QByteArray reply;
    // An empty text still demands a failure but leaves its wording unchecked, as for the reply
    // that is no JSON.
    std::optional<std::string> failure; // absent: paired
    bool linkButton = false;
};

void PrintTo(const PairCase& row, std::ostream* out)
{
    *out << row.name;
}

// The fixture already brings the googletest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class PairingReply : public HueAPIBridgeTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairingReply, PairsOrSaysWhyNot)
{
    const PairCase& row = GetParam();
    bridge->route("POST", "/api", Answer::json(row.reply));
    // The client starts without credentials, so whatever it holds afterwards comes from this
    // pairing.
    auto api = client(std::nullopt);
    ASSERT_TRUE(api);
    const auto paired = awaitTask(api->pair());
    ASSERT_TRUE(paired);
    if (!row.failure) {
        ASSERT_TRUE(paired->ok()) << text(paired->error());
        // The reply supplies only the two keys. The host is the one the client talks to, and the
        // Bridge ID appears nowhere in the body.
        const HueCredentials expected{"127.0.0.1", "00e41290957ce8b5", FakeHueBridge::applicationKey,
                                      FakeHueBridge::clientKey};
        EXPECT_EQ(paired->value(), expected);
        // The client has to adopt the credentials as well as return them, or its next
        // authenticated request would still be refused.
        EXPECT_EQ(api->credentials(), expected);
        return;
    }
    ASSERT_FALSE(paired->ok());
    // This is checked for every failure, so that an ordinary error isn't taken for the one that
    // asks the user to press the button.
    EXPECT_EQ(paired->error().isLinkButtonNotPressed(), row.linkButton);
    if (!row.failure->empty()) {
        EXPECT_EQ(text(paired->error()), *row.failure);
    }
    EXPECT_EQ(api->credentials(), std::nullopt);
}

// A list is judged as a whole before its first element counts: [success, 1] is refused because of
// the 1, while [success, error 101] pairs. Inside an element, a complete "success" wins over an
// "error". A description that is blank, or has nothing left but control and separator characters,
// gives way to the general text. Keys of the wrong JSON type or a client key of the wrong shape
// count as no credentials.
INSTANTIATE_TEST_SUITE_P(
    Replies, PairingReply,
    ::testing::Values(
        PairCase{"Success", "[" + success + "]", {}},
        PairCase{"OnlyTheFirstElementCounts", "[" + success + R"(,{"error":{"type":101}}])", {}},
        PairCase{"ErrorTextBesideACompleteSuccess", "[" + success.chopped(1) + R"(,"error":"ignored"}])", {}},
        PairCase{"LinkButtonNotPressed",
                 R"([{"error":{"type":101,"address":"","description":"link button not pressed"}}])",
                 "Press the round button on your Hue Bridge.", true},
        PairCase{"OtherErrorWithDescription", R"([{"error":{"type":7,"description":"invalid value"}}])",
                 "invalid value"},
        PairCase{"OtherErrorWithoutDescription", R"([{"error":{"type":7}}])", "Hue pairing failed."},
        PairCase{"OtherErrorWithBlankDescription", R"([{"error":{"type":7,"description":" "}}])",
                 "Hue pairing failed."},
        PairCase{"OtherErrorWithOnlyControlCharacters", R"([{"error":{"type":7,"description":"\u0000\u0007\u2028"}}])",
                 "Hue pairing failed."},
        PairCase{"EmptyList", "[]", unexpected}, PairCase{"BareObject", success, unexpected},
        PairCase{"ListWithANonObject", "[" + success + ",1]", unexpected},
        PairCase{"SuccessWithoutClientKey", R"([{"success":{"username":"fake-application-key"}}])", noCredentials},
        PairCase{"SuccessWithNumericUsername",
                 R"([{"success":{"username":42,"clientkey":"0123456789ABCDEF0123456789ABCDEF"}}])", noCredentials},
        PairCase{"ClientKeyThatIsNoStreamKey", R"([{"success":{"username":"key","clientkey":"short"}}])",
                 noCredentials},
        PairCase{"NotJSON", "<html>", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(HueAPIBridgeTest, PairingAsksForAClientKeyWithoutTheKeyHeader)
{
    bridge->routeTypicalBridge();
    auto api = client(std::nullopt);
    ASSERT_TRUE(api);
    const auto paired = awaitTask(api->pair());
    ASSERT_TRUE(paired && paired->ok());
    // Pairing takes a single exchange, so first() below is surely the pairing request.
    ASSERT_EQ(bridge->requests().size(), 1);
    const auto& request = bridge->requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api");
    EXPECT_FALSE(request.headers.contains("hue-application-key"));
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{{"devicetype", "glowmill#linux"}, {"generateclientkey", true}}));

    // From now on the client is paired: authenticated requests carry the new key.
    const auto inventory = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(inventory && inventory->ok());
    EXPECT_EQ(bridge->requests().last().header("hue-application-key"), FakeHueBridge::applicationKey);
}

// The Bridge ID is the one the answering Bridge's certificate names, not one the caller supplied.
TEST_F(HueAPIBridgeTest, PairingTakesTheBridgeIDFromTheAnsweringCertificate)
{
    bridge->routeTypicalBridge();
    // The other identity has to be in place before the client connects, because the ID is read
    // from the certificate shown in that connection's handshake.
    bridge->setIdentity(certificates->otherBridge);
    auto api = client(std::nullopt);
    ASSERT_TRUE(api);
    const auto paired = awaitTask(api->pair());
    ASSERT_TRUE(paired);
    ASSERT_TRUE(paired->ok()) << text(paired->error());
    EXPECT_EQ(paired->value().bridgeID, "001788fffe4a7c01");
}

TEST_F(HueAPIBridgeTest, AFailedPairingKeepsTheEarlierCredentials)
{
    bridge->route("POST", "/api", Answer::json(R"([{"error":{"type":101}}])"));
    // This client is already paired, so the test can tell "left alone" from "cleared";
    // PairingReply covers the unpaired start.
    auto api = client(pairing());
    ASSERT_TRUE(api);
    const auto paired = awaitTask(api->pair());
    ASSERT_TRUE(paired);
    EXPECT_TRUE(paired->error().isLinkButtonNotPressed());
    EXPECT_EQ(api->credentials(), pairing());
}

} // namespace
