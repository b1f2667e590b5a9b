// What the client accepts before it sends anything: the host, a saved pairing, the ids that go into a
// request path, and the stream identity header of a reply.
#include "HueAPITestSupport.h"

namespace {

const std::string addressText = "Enter the Bridge's IP address, such as 192.168.1.20.";
// Every refused pairing gives this one text, so a failing row of SavedPairing tells which field
// was wrong only by its name.
const std::string damagedText = "The saved Hue connection is damaged. Pair with the Bridge again.";
const QString areaID = QStringLiteral("1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6");

// One typed host and what becomes of it. The same row drives both the bare check and the creation
// of a client, so the two can't drift apart unnoticed.
struct HostCase {
    std::string name;
    QString typed;
    std::optional<QString> accepted; // the stored host, or absent when refused
};

// googletest finds this overload through the argument's namespace and prints the row's name when a
// case fails, instead of the raw bytes of the struct.
void PrintTo(const HostCase& row, std::ostream* out)
{
    *out << row.name;
}

class BridgeHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(BridgeHost, IsAcceptedOnlyAsAStrictLiteralOrLocalName)
{
    // Both sides are optionals, so this one comparison covers a refusal (absent equals absent) as
    // well as the exact text that is kept.
    const HostCase& row = GetParam();
    EXPECT_EQ(HueAPI::checkedHost(row.typed), row.accepted);

    ManualClock clock;
    auto made = HueAPI::create(clock, row.typed);
    if (row.accepted) {
        ASSERT_TRUE(made) << text(made.error());
        EXPECT_EQ(made.value()->host(), *row.accepted);
    } else {
        ASSERT_FALSE(made);
        EXPECT_EQ(text(made.error()), addressText);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, BridgeHost,
    ::testing::Values(
        HostCase{"IPv4BetweenBlankAndLineBreak", QStringLiteral(" 192.168.1.20\n"), QStringLiteral("192.168.1.20")},
        HostCase{"IPv6Literal", QStringLiteral("fe80::1"), QStringLiteral("fe80::1")},
        HostCase{"IPv4MappedIPv6", QStringLiteral("::ffff:192.168.1.20"), QStringLiteral("::ffff:192.168.1.20")},
        HostCase{"LocalName", QStringLiteral("Hue-Bridge-2.local"), QStringLiteral("Hue-Bridge-2.local")},
        HostCase{"LocalInUpperCase", QStringLiteral("Hue-Bridge.LOCAL"), std::nullopt},
        HostCase{"LocalNameWithUnderscore", QStringLiteral("hue_bridge.local"), std::nullopt},
        HostCase{"BareName", QStringLiteral("huebridge"), std::nullopt},
        HostCase{"OctetAbove255", QStringLiteral("999.1.1.1"), std::nullopt},
        HostCase{"ThreeOctetShorthand", QStringLiteral("192.168.276"), std::nullopt},
        HostCase{"SingleNumber", QStringLiteral("3232235796"), std::nullopt},
        HostCase{"OctalOctets", QStringLiteral("0300.0250.01.024"), std::nullopt},
        HostCase{"LeadingZeroOctet", QStringLiteral("192.168.1.020"), std::nullopt},
        HostCase{"HexOctet", QStringLiteral("0xc0.168.1.20"), std::nullopt},
        HostCase{"AddressWithPort", QStringLiteral("192.168.1.20:443"), std::nullopt},
        HostCase{"AddressWithPath", QStringLiteral("192.168.1.20/api"), std::nullopt},
        HostCase{"NulAfterTheAddress", QStringLiteral("192.168.1.20") + QChar(0) + QStringLiteral("evil"),
                 std::nullopt},
        HostCase{"OnlyBlanks", QStringLiteral(" \t\n"), std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A pairing as it might come back from storage, and whether a client may be built from it.
struct CredentialsCase {
    std::string name;
    HueCredentials credentials;
    bool usable;
};

void PrintTo(const CredentialsCase& row, std::ostream* out)
{
    *out << row.name;
}

// A plausible saved pairing with one field changed.
HueCredentials saved(QString HueCredentials::*field = nullptr, QString value = {})
{
    // The valid base has a Bridge ID of 16 hex digits and a client key of 32. The client key mixes
    // upper and lower case on purpose, so the "Complete" row also shows that both are accepted.
    HueCredentials credentials{QStringLiteral("192.168.1.20"), QStringLiteral("00e41290957ce8b5"),
                               QStringLiteral("x7ZqA9-applicationkey"),
                               QStringLiteral("0123456789abcdef0123456789ABCDEF")};
    // Without a member pointer the base is returned unchanged, which is what saved() in the
    // "Complete" row relies on. Otherwise exactly one field differs, so a refusal can only be due
    // to that field.
    if (field)
        credentials.*field = std::move(value);
    return credentials;
}

class SavedPairing : public ::testing::TestWithParam<CredentialsCase> {};

TEST_P(SavedPairing, IsCheckedBeforeItIsUsed)
{
    ManualClock clock;
    // The host passed on its own is valid in each case, so a refusal has to come from the
    // credentials. The host inside them is checked too: "bridge" there gives the text about a
    // damaged pairing, not the one about typing an address.
    auto made = HueAPI::create(clock, QStringLiteral("192.168.1.20"), GetParam().credentials);
    if (GetParam().usable) {
        ASSERT_TRUE(made) << text(made.error());
        EXPECT_EQ(made.value()->credentials(), GetParam().credentials);
    } else {
        ASSERT_FALSE(made);
        EXPECT_EQ(text(made.error()), damagedText);
    }
}

// Each bad value breaks one rule where it can. "001788fffe23bfc" has 15 digits instead of 16,
// while "001788fffe23bfcg" has the right length and fails only on its last character; the two
// client key rows do the same with 16 digits and with a final Z. The application key is sent as a
// header value, so a line break in it would end that header and let "X-Other: 1" start another.
INSTANTIATE_TEST_SUITE_P(
    Pairings, SavedPairing,
    ::testing::Values(
        CredentialsCase{"Complete", saved(), true},
        CredentialsCase{"UpperCaseBridgeID", saved(&HueCredentials::bridgeID, QStringLiteral("000ED4BB5EE1AD77")),
                        true},
        CredentialsCase{"ShortBridgeID", saved(&HueCredentials::bridgeID, QStringLiteral("001788fffe23bfc")), false},
        CredentialsCase{"BridgeIDNotHex", saved(&HueCredentials::bridgeID, QStringLiteral("001788fffe23bfcg")), false},
        CredentialsCase{"EmptyApplicationKey", saved(&HueCredentials::applicationKey, QString()), false},
        CredentialsCase{"ApplicationKeyThatEndsTheHeader",
                        saved(&HueCredentials::applicationKey, QStringLiteral("key\r\nX-Other: 1")), false},
        CredentialsCase{"ShortClientKey", saved(&HueCredentials::clientKey, QStringLiteral("0123456789abcdef")), false},
        CredentialsCase{"ClientKeyNotHex",
                        saved(&HueCredentials::clientKey, QStringLiteral("0123456789abcdef0123456789abcdeZ")), false},
        CredentialsCase{"HostThatIsNoAddress", saved(&HueCredentials::host, QStringLiteral("bridge")), false}),
    [](const auto& info) { return info.param.name; });

TEST(ResourceID, MustBeShapedLikeABridgeID)
{
    // Letter case is free here, unlike for the stream identity header further down, whose value is
    // turned to lower case.
    EXPECT_TRUE(HueAPI::isResourceID(areaID));
    EXPECT_TRUE(HueAPI::isResourceID(areaID.toUpper()));
    // The whole string has to match, with the hyphens in place: braces, a trailing line break, a
    // further path segment, 35 characters instead of 36 and the 32 bare digits are all refused.
    for (const QString& bad :
         {QStringLiteral("../light/x"), QString(), QStringLiteral("{") + areaID + "}", areaID + "\n", areaID + "/../x",
          areaID.left(35), QStringLiteral("1a2b3c4d5e6f4a8b9c0de1f2a3b4c5d6")})
        EXPECT_FALSE(HueAPI::isResourceID(bad)) << bad.toStdString();
    EXPECT_EQ(HueAPI::resourcePath(QStringLiteral("light"), areaID).value(), "/clip/v2/resource/light/" + areaID);
    EXPECT_EQ(text(HueAPI::resourcePath(QStringLiteral("light"), QStringLiteral("../x")).error()),
              "The Hue resource id \"../x\" isn't valid.");
    // A refused id may come from a reply: it is shown with its control and direction characters blanked.
    EXPECT_EQ(text(HueAPI::resourcePath(QStringLiteral("light"), QStringLiteral("a\nb\x1b[2J\u202Ec")).error()),
              "The Hue resource id \"a b [2J c\" isn't valid.");
}

// An id from the preferences, the recovery file or a reply that is not shaped like one never reaches
// the Bridge, whichever operation it comes through.
TEST_F(HueAPIBridgeTest, IdsThatCouldWalkToAnotherResourceAreNeverSent)
{
    // These answers would make any request that slipped through look successful, as the restore at
    // the end shows. A failure before that point therefore comes from the client and not from the
    // Bridge.
    bridge->route("PUT", "/*", FakeHueBridge::Answer::json(R"({"errors":[]})"));
    bridge->route("GET", "/*", FakeHueBridge::Answer::json(R"({"data":[]})"));
    auto api = client();
    ASSERT_TRUE(api);
    const QString walk = QStringLiteral("../light/") + areaID;

    const auto lookup = awaitTask(api->entertainmentArea(walk));
    ASSERT_TRUE(lookup);
    ASSERT_FALSE(lookup->ok());
    EXPECT_EQ(text(lookup->error()), "The Hue resource id \"../light/" + areaID.toStdString() + "\" isn't valid.");

    // Turning the stream on or off builds its path from an id as well, so it needs the same
    // refusal as the lookup.
    const auto streaming = awaitTask(api->setStreaming(walk, true));
    ASSERT_TRUE(streaming);
    EXPECT_FALSE(streaming->ok());

    // update() takes a complete path, so the path itself has to be checked: a step up to another
    // resource type, an id of the wrong shape, a query after a good id, dots written as percent
    // escapes, and a path outside the resource tree.
    for (const QString& path : {QStringLiteral("/clip/v2/resource/light/../entertainment_configuration/") + areaID,
                                QStringLiteral("/clip/v2/resource/light/not-a-lamp"),
                                QStringLiteral("/clip/v2/resource/light/") + areaID + "?x=1",
                                QStringLiteral("/clip/v2/resource/light/%2e%2e"), QStringLiteral("relative")}) {
        const auto update = awaitTask(api->update(path, QJsonObject{{"on", QJsonObject{{"on", true}}}}));
        ASSERT_TRUE(update);
        EXPECT_FALSE(update->ok()) << path.toStdString();
    }
    // Counting connections is stricter than counting requests, since it also rules out a
    // connection that was opened and then left unused.
    EXPECT_EQ(bridge->connectionCount(), 0);

    // A well-formed lamp path goes through.
    const auto restore = awaitTask(api->update("/clip/v2/resource/light/" + areaID, QJsonObject{{"on", true}}));
    ASSERT_TRUE(restore);
    EXPECT_TRUE(restore->ok()) << text(restore->error());
    // Exactly one request in total confirms that the recording works and that the zero above meant
    // something.
    ASSERT_EQ(bridge->requests().size(), 1);
    EXPECT_EQ(bridge->requests().first().path, ("/clip/v2/resource/light/" + areaID).toUtf8());
}

// The headers are a list of pairs, so a row controls the spelling of a name as well as its value.
struct ApplicationIDCase {
    std::string name;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QString> id;
};

void PrintTo(const ApplicationIDCase& row, std::ostream* out)
{
    *out << row.name;
}

class ApplicationID : public ::testing::TestWithParam<ApplicationIDCase> {};

TEST_P(ApplicationID, IsReadFromItsHeader)
{
    // The reply is built by hand because applicationID() needs nothing but a response; no Bridge
    // or client takes part.
    HueResponse response;
    response.status = 200;
    response.headers = GetParam().headers;
    const Result<QString> id = HueAPI::applicationID(response);
    if (GetParam().id) {
        ASSERT_TRUE(id) << text(id.error());
        EXPECT_EQ(id.value(), *GetParam().id);
    } else {
        ASSERT_FALSE(id);
        EXPECT_EQ(text(id.error()), "The Bridge didn't identify this app's Entertainment connection. Pair again "
                                    "before starting.");
    }
}

// The value is trimmed and lowered to one spelling, and the header name matches in whatever case
// it arrives. A missing header, an empty one and a value that is no plain UUID all end in the same
// text, which sends the user back to pairing.
INSTANTIATE_TEST_SUITE_P(
    Headers, ApplicationID,
    ::testing::Values(ApplicationIDCase{"UpperCaseBetweenBlanks",
                                        {{"hue-application-id", "  8C3A5B6E-1F2D-4E7A-9B0C-5D6E7F809A1B \t"}},
                                        QStringLiteral("8c3a5b6e-1f2d-4e7a-9b0c-5d6e7f809a1b")},
                      ApplicationIDCase{"HeaderNameInOtherCase",
                                        {{"Content-Type", "application/json"},
                                         {"Hue-Application-Id", "8c3a5b6e-1f2d-4e7a-9b0c-5d6e7f809a1b"}},
                                        QStringLiteral("8c3a5b6e-1f2d-4e7a-9b0c-5d6e7f809a1b")},
                      ApplicationIDCase{"Missing", {{"Content-Type", "application/json"}}, std::nullopt},
                      ApplicationIDCase{"NoUUID", {{"hue-application-id", "glowmill#linux"}}, std::nullopt},
                      ApplicationIDCase{"UUIDInBraces",
                                        {{"hue-application-id", "{8c3a5b6e-1f2d-4e7a-9b0c-5d6e7f809a1b}"}},
                                        std::nullopt},
                      ApplicationIDCase{"Empty", {{"hue-application-id", ""}}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A ".local" name can pass the host check and still make no URL; nothing is sent then.
TEST(BridgeURL, ANameThatMakesNoURLIsRefusedPerRequest)
{
    ManualClock clock;
    // The empty label between the two dots is what later keeps this name from becoming a URL.
    auto made = HueAPI::create(clock, QStringLiteral("hue..local"));
    ASSERT_TRUE(made) << text(made.error());
    // The final false asks for a request without the key, so the missing pairing can't be the
    // reason for the refusal.
    const auto reply = awaitTask(made.value()->response("/api", "GET", std::nullopt, false));
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(text(reply->error()), "Invalid Bridge address.");
}

// The pairing is looked for before a connection is opened, so the Bridge sees neither a request
// nor a handshake.
TEST_F(HueAPIBridgeTest, AnAuthenticatedRequestWithoutPairingIsNeverSent)
{
    auto api = client(std::nullopt);
    ASSERT_TRUE(api);
    const auto reply = awaitTask(api->inventory());
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(text(reply->error()), "Pair with your Hue Bridge first.");
    EXPECT_EQ(bridge->connectionCount(), 0);
}

} // namespace
