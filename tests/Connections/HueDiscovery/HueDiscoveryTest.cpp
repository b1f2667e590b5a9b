/*
 * Drives HueDiscovery through a fake Bonjour browser and a hand-moved clock, so that searches,
 * resolves and timeouts happen without a network or real waiting. A test calls search(), announces
 * services and answers their resolves through find(), then reads bridges() and message(). The
 * discovery object owns the fake, and the fixture keeps a plain pointer to it for scripting.
 * Timing tests step the clock up to and past the ten-second limit, while a table of cases checks
 * how resolved service data becomes list entries. The last two tests check BridgeAddress alone,
 * without a search.
 */
#include "Connections/HueDiscovery/HueDiscovery.h"

#include "support/FakeBonjourBrowser.h"
#include "support/ManualClock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using Resolved = BonjourBrowser::ResolvedService;

// The expected texts are compared character for character, so the ellipsis here must stay the
// single Unicode character. This one shows while a search runs and the list is empty.
const QString looking = QStringLiteral("Looking for Hue Bridges…");
// Shown when the ten seconds end with an empty list.
const QString noneFound = QStringLiteral("No Bridge found. You can enter its IP address below.");
// Shown when the ten seconds end with at least one Bridge listed, including one kept from an
// earlier search.
const QString choose = QStringLiteral("Choose a Bridge to pair.");
const QString unavailable =
    QStringLiteral("Discovery unavailable. Start the Avahi service, or enter the Bridge address.");

// Leaving out txt means the service has no TXT record at all, which differs from a record whose
// entries hold no usable bridgeid. Both cases are in the resolve table below.
Resolved service(const char* name, std::initializer_list<const char*> addresses,
                 std::optional<std::initializer_list<const char*>> txt = std::nullopt)
{
    Resolved resolved;
    resolved.name = QString::fromUtf8(name);
    for (const char* a : addresses)
        resolved.addresses.append(QHostAddress(QString::fromLatin1(a)));
    // The optional has to be given an empty list first; appending through an empty optional would
    // be undefined behaviour.
    if (txt) {
        resolved.txt.emplace();
        for (const char* t : *txt)
            resolved.txt->append(QByteArray(t));
    }
    return resolved;
}

class HueDiscoveryTest : public testing::Test {
protected:
    HueDiscoveryTest()
    {
        auto fake = std::make_unique<FakeBonjourBrowser>();
        // The pointer must be taken before the move, which leaves fake null.
        browser = fake.get();
        discovery = std::make_unique<HueDiscovery>(std::move(fake), clock);
    }

    // Announces a service in the running search and answers its resolve.
    void find(const Resolved& resolved)
    {
        // An id of 0 means that no browse is running. The assertions end only this helper, so the
        // calling test carries on with a failure recorded.
        const auto id = browser->announce();
        ASSERT_NE(id, 0u) << "not browsing";
        ASSERT_TRUE(browser->answer(id, resolved));
    }

    // Declared before discovery, so it is destroyed after it: members are torn down in reverse
    // order and discovery works with this clock until its end.
    ManualClock clock;
    // Not owned. It stays valid as long as discovery lives.
    FakeBonjourBrowser* browser = nullptr;
    std::unique_ptr<HueDiscovery> discovery;
};

} // namespace

TEST_F(HueDiscoveryTest, SearchBrowsesForTenSecondsAndResolvesEachServiceWithFiveSeconds)
{
    EXPECT_EQ(discovery->message(), QStringLiteral("Discover your Bridge on this network."));
    EXPECT_FALSE(discovery->searching());
    EXPECT_EQ(browser->browseCount(), 0) << "construction must not browse";

    discovery->search();
    EXPECT_TRUE(discovery->searching());
    EXPECT_EQ(discovery->message(), looking);
    EXPECT_TRUE(browser->browsing());
    EXPECT_EQ(browser->lastType(), QStringLiteral("_hue._tcp"));
    EXPECT_EQ(browser->lastDomain(), QStringLiteral("local"));

    const auto id = browser->announce();
    // The five seconds belong to one resolve and are separate from the ten seconds of the browse.
    EXPECT_DOUBLE_EQ(browser->pendingTimeout(id), 5.0);

    // Stops just short of the limit, so that the next hundredth of a second proves the search ends
    // at ten seconds and not earlier.
    clock.advance(9.99);
    EXPECT_TRUE(discovery->searching());
    clock.advance(0.01);
    EXPECT_FALSE(discovery->searching());
    EXPECT_FALSE(browser->browsing());
    EXPECT_EQ(discovery->message(), noneFound);
    EXPECT_TRUE(discovery->bridges().isEmpty());
}

TEST_F(HueDiscoveryTest, SearchingAgainRestartsTheTenSecondsAndEndsOnce)
{
    QSignalSpy searchingChanged(discovery.get(), &HueDiscovery::searchingChanged);
    discovery->search();
    clock.advance(6);
    discovery->search();
    clock.advance(6); // 12 s after the first call, 6 s after the second
    EXPECT_TRUE(discovery->searching());
    EXPECT_EQ(discovery->message(), looking);
    // Reaches 16 s, which is ten seconds after the second call at 6 s. A timer left over from the
    // first call would have ended the search at 10 s, before the check at 12 s.
    clock.advance(4);
    EXPECT_FALSE(discovery->searching());
    EXPECT_EQ(discovery->message(), noneFound);
    // The second search() arrives while searching is already true, so it must not signal again.
    EXPECT_EQ(searchingChanged.count(), 2); // on, then off once
    // Neither the replaced timer nor the finished one may stay behind on the clock.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(HueDiscoveryTest, EarlierBridgesStayListedAndCountedWhilePendingResolvesAreDropped)
{
    discovery->search();
    find(service("Hue Bridge A", {"192.168.1.20"}, {{"bridgeid=001788fffe23bfc2"}}));
    // Left unanswered on purpose, so that a resolve is still open when the first search ends.
    const auto late = browser->announce();
    clock.advance(10);
    EXPECT_EQ(discovery->message(), choose);

    discovery->search();
    // The resolve asked for in the first search is gone with it.
    EXPECT_FALSE(browser->answer(late, service("Hue Bridge B", {"192.168.1.21"})));
    find(service("Hue Bridge C", {"192.168.1.22"}, {{"bridgeid=001788fffe23bfc3"}}));
    // Bridge A from the first search and C from the second. B is absent because its answer was
    // refused.
    EXPECT_EQ(discovery->bridges().size(), 2);
    // The count covers the whole list, not just what the current search found.
    EXPECT_EQ(discovery->message(), QStringLiteral("2 Bridges found"));
    clock.advance(10);
    EXPECT_EQ(discovery->message(), choose);
    EXPECT_EQ(discovery->bridges().first().name, QStringLiteral("Hue Bridge A"));
}

// A network announcing service after service cannot grow the list: a full list makes way only for a
// Bridge of the current search, in place of the oldest one of an earlier search.
TEST_F(HueDiscoveryTest, AFullListMakesWayOnlyForBridgesOfTheCurrentSearch)
{
    // Builds a distinct Bridge for each number. The hex number is padded to four digits to
    // complete a 16-digit ID: 10 gives 001788fffe00000a. Addresses run from .1 to .250 and then
    // repeat, so only the ID tells far-apart entries from each other. The byte arrays are named
    // because service() reads their raw pointers.
    const auto bridge = [](int i) {
        const QByteArray id = "bridgeid=001788fffe00" + QByteArray::number(i, 16).rightJustified(4, '0');
        const QByteArray address = "192.168.1." + QByteArray::number(i % 250 + 1);
        return service("Hue Bridge", {address.constData()}, {{id.constData()}});
    };
    discovery->search();
    // Its 192.168.2 address cannot come from the lambda above, so the host comparison below would
    // reveal it if it were still listed.
    find(service("Earlier", {"192.168.2.1"}, {{"bridgeid=001788fffe23bfc2"}}));
    clock.advance(10);

    discovery->search();
    // Three times the limit makes sure that many services arrive after the list is full, and the
    // size must still stop at the maximum.
    for (int i = 0; i < 3 * int(HueDiscovery::maximumBridges); ++i)
        find(bridge(i));
    ASSERT_EQ(discovery->bridges().size(), HueDiscovery::maximumBridges);
    // The earlier Bridge made way for the first of this search; then the list was full.
    for (qsizetype i = 0; i < discovery->bridges().size(); ++i)
        EXPECT_EQ(discovery->bridges()[i].host, bridge(int(i)).addresses.first().toString()) << "place " << i;

    // A Bridge already listed is still updated in place.
    Resolved moved = bridge(3);
    // Same ID as entry 3 but an address no other entry uses, so the change can only come from this
    // resolve.
    moved.addresses = {QHostAddress(QStringLiteral("192.168.3.3"))};
    find(moved);
    // The entry keeps its place: matching by ID comes before the check for a full list.
    EXPECT_EQ(discovery->bridges()[3].host, QStringLiteral("192.168.3.3"));
}

TEST_F(HueDiscoveryTest, UnavailableMessageStaysUntilTheNextSearch)
{
    discovery->search();
    clock.advance(3);
    // Fails at 3 s, well inside the ten seconds, so the search must end here without waiting for
    // its timer.
    browser->fail();
    EXPECT_FALSE(discovery->searching());
    EXPECT_FALSE(browser->browsing());
    EXPECT_EQ(discovery->message(), unavailable);

    clock.advance(20); // the search's 10 s run out
    // By now 23 s have passed. The end of the ten seconds must not replace the failure text with
    // the one for an empty list.
    EXPECT_EQ(discovery->message(), unavailable);
    EXPECT_FALSE(discovery->searching());

    // A new search clears the failure text at once and gets its full ten seconds, ending with the
    // ordinary message.
    discovery->search();
    EXPECT_EQ(discovery->message(), looking);
    EXPECT_TRUE(discovery->searching());
    clock.advance(10);
    EXPECT_EQ(discovery->message(), noneFound);
}

TEST_F(HueDiscoveryTest, ResolveFinishingAfterAFailureListsTheBridgeButKeepsTheMessage)
{
    discovery->search();
    // Has to come before fail(), because a service can only be announced while the browser is
    // browsing.
    const auto id = browser->announce();
    browser->fail();
    // A failed browse does not drop resolves already under way, unlike a new search, which does.
    ASSERT_TRUE(browser->answer(id, service("Hue Bridge", {"192.168.1.20"}, {{"bridgeid=001788fffe23bfc2"}})));
    EXPECT_EQ(discovery->bridges().size(), 1);
    EXPECT_EQ(discovery->message(), unavailable);
}

// The resolve table: services resolved in order within one search, and what the list and the
// message say afterwards.
struct ResolveCase {
    const char* name;
    // Answered in this order, which decides the places in the list.
    std::vector<Resolved> resolved;
    std::vector<BridgeAddress> expected;
    // The text right after the last resolve, with the search still running. That is why the cases
    // expect a count and not the request to choose.
    QString message;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
};

class HueDiscoveryResolves : public HueDiscoveryTest, public testing::WithParamInterface<ResolveCase> {};

TEST_P(HueDiscoveryResolves, ListAndMessage)
{
    discovery->search();
    for (const Resolved& r : GetParam().resolved)
        find(r);
    // Comparing whole lists checks the order and number of entries as well as their contents.
    const QList<BridgeAddress> expected(GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(discovery->bridges(), expected);
    EXPECT_EQ(discovery->message(), GetParam().message);
}

namespace {

// The arguments are ID, name, host. The name is read as UTF-8 because some cases use characters
// outside Latin-1.
BridgeAddress bridge(const char* id, const char* name, const char* host)
{
    return {QString::fromLatin1(id), QString::fromUtf8(name), QString::fromLatin1(host)};
}

// In lower case, the form in which IDs are stored whatever the TXT record used.
const char* bridgeA = "001788fffe23bfc2";

} // namespace

// Each case name becomes part of a test name, so it must be unique and hold only letters and
// digits. In the replacement case the third service carries the first one's ID in upper case; it
// takes place 0 and the count stays at 2. In the control character case each bad character turns
// into one blank: the escape goes but its "[2J" stays, and the tab and direction mark leave two
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, HueDiscoveryResolves,
    testing::Values(
        ResolveCase{"UpperCaseBridgeIDIsStoredLowerCase",
                    {service("Hue Bridge", {"192.168.1.20"}, {{"modelid=BSB002", "bridgeid=001788FFFE23BFC2"}})},
                    {bridge(bridgeA, "Hue Bridge", "192.168.1.20")},
                    QStringLiteral("1 Bridge found")},
        ResolveCase{"NoTxtRecordMakesTheHostTheID",
                    {service("Hue Bridge", {"192.168.1.20"})},
                    {bridge("192.168.1.20", "Hue Bridge", "192.168.1.20")},
                    QStringLiteral("1 Bridge found")},
        ResolveCase{"TxtWithoutBridgeIDMakesTheHostTheID",
                    {service("Hue Bridge", {"192.168.1.20"}, {{"modelid=BSB002", "bridgeid"}})},
                    {bridge("192.168.1.20", "Hue Bridge", "192.168.1.20")},
                    QStringLiteral("1 Bridge found")},
        ResolveCase{"ValuesThatAreNotSixteenHexDigitsAreNoBridgeID",
                    {service("Short", {"10.0.0.1"}, {{"bridgeid=001788fffe23bfc"}}),
                     service("Long", {"10.0.0.2"}, {{"bridgeid=001788fffe23bfc2a"}}),
                     service("NotHex", {"10.0.0.3"}, {{"bridgeid=001788fffe23bfcg"}}),
                     service("Empty", {"10.0.0.4"}, {{"bridgeid="}})},
                    {bridge("10.0.0.1", "Short", "10.0.0.1"), bridge("10.0.0.2", "Long", "10.0.0.2"),
                     bridge("10.0.0.3", "NotHex", "10.0.0.3"), bridge("10.0.0.4", "Empty", "10.0.0.4")},
                    QStringLiteral("4 Bridges found")},
        ResolveCase{"IPv6OnlyIsNeverListedAndSetsNoMessage",
                    {service("Hue Bridge", {"fe80::1", "2001:db8::1"}, {{"bridgeid=001788fffe23bfc2"}})},
                    {},
                    QStringLiteral("Looking for Hue Bridges…")},
        ResolveCase{
            "FirstIPv4AddressIsUsed",
            {service("Hue Bridge", {"fe80::1", "192.168.1.20", "192.168.1.30"}, {{"bridgeid=001788fffe23bfc2"}})},
            {bridge(bridgeA, "Hue Bridge", "192.168.1.20")},
            QStringLiteral("1 Bridge found")},
        ResolveCase{"ReResolvedBridgeIsReplacedInPlace",
                    {service("Hue Bridge", {"192.168.1.20"}, {{"bridgeid=001788fffe23bfc2"}}),
                     service("Other Bridge", {"192.168.1.21"}, {{"bridgeid=001788fffe000001"}}),
                     service("Hue Bridge (renamed)", {"192.168.1.40"}, {{"bridgeid=001788FFFE23BFC2"}})},
                    {bridge(bridgeA, "Hue Bridge (renamed)", "192.168.1.40"),
                     bridge("001788fffe000001", "Other Bridge", "192.168.1.21")},
                    QStringLiteral("2 Bridges found")},
        ResolveCase{"BridgeWithoutIDOnANewAddressIsListedTwice",
                    {service("Hue Bridge", {"192.168.1.20"}), service("Hue Bridge", {"192.168.1.41"})},
                    {bridge("192.168.1.20", "Hue Bridge", "192.168.1.20"),
                     bridge("192.168.1.41", "Hue Bridge", "192.168.1.41")},
                    QStringLiteral("2 Bridges found")},
        ResolveCase{"ControlAndDirectionCharactersInTheNameBecomeBlanks",
                    {service("Hue\nBridge\x1b[2J\t\u202Egpj.exe", {"192.168.1.20"}, {{"bridgeid=001788fffe23bfc2"}}),
                     service("Lamp\u2028Room\u2066x\u2069 \u00e9t\u00e9 \U0001F4A1", {"192.168.1.21"})},
                    {bridge(bridgeA, "Hue Bridge [2J  gpj.exe", "192.168.1.20"),
                     bridge("192.168.1.21", "Lamp Room x  \u00e9t\u00e9 \U0001F4A1", "192.168.1.21")},
                    QStringLiteral("2 Bridges found")},
        ResolveCase{"ThreeBridgesAreCounted",
                    {service("A", {"10.0.0.1"}, {{"bridgeid=0000000000000001"}}),
                     service("B", {"10.0.0.2"}, {{"bridgeid=0000000000000002"}}),
                     service("C", {"10.0.0.3"}, {{"bridgeid=0000000000000003"}})},
                    {bridge("0000000000000001", "A", "10.0.0.1"), bridge("0000000000000002", "B", "10.0.0.2"),
                     bridge("0000000000000003", "C", "10.0.0.3")},
                    QStringLiteral("3 Bridges found")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgeAddress, SaysWhetherItsIDIsARealBridgeID)
{
    EXPECT_TRUE(bridge(bridgeA, "Hue Bridge", "192.168.1.20").hasBridgeID());
    // An address standing in as the ID, as happens without a usable TXT entry, does not count as a
    // Bridge ID.
    EXPECT_FALSE(bridge("192.168.1.20", "Hue Bridge", "192.168.1.20").hasBridgeID());
    EXPECT_FALSE(bridge("001788FFFE23BFC2", "Hue Bridge", "192.168.1.20").hasBridgeID()) << "IDs are lower case";
}

TEST(BridgeAddress, JsonNeedsAllThreeKeys)
{
    const BridgeAddress address = bridge(bridgeA, "Hue Bridge", "192.168.1.20");
    EXPECT_EQ(BridgeAddress::fromJson(address.toJson()), address);
    // Starts from a complete object and takes one key away, so the missing host is the only reason
    // for the refusal.
    QJsonObject missing = address.toJson();
    missing.remove(QStringLiteral("host"));
    EXPECT_FALSE(BridgeAddress::fromJson(missing).has_value());
    QJsonObject number = address.toJson();
    // A key that is present with a number in place of text is refused too, not converted.
    number.insert(QStringLiteral("name"), 5);
    EXPECT_FALSE(BridgeAddress::fromJson(number).has_value());
}
