/*
 * Checks the questions asked of a decoded inventory: which lamps, rooms and areas it lists, in
 * what order, and which lamps an id leads to. The builders make single resources and home() joins
 * them into a shared fixture, returned by value so that a test can change its own copy. Links run
 * by id: lamps and services name a device as owner, so a channel that names a service reaches the
 * lamps of the same device. idsOf and namesOf reduce results to texts, which lets one comparison
 * check both content and order.
 */
#include "GeneratorCore/Hue/HueInventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// Fixed here so that the expected order does not depend on the locale of the machine running the
// tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Without a name the metadata stays absent, and name() then falls back to the type.
HueResource resource(const QString& id, const QString& type, std::optional<QString> name = std::nullopt)
{
    HueResource made;
    made.id = id;
    made.type = type;
    if (name)
        made.metadata = HueMetadata{name, std::nullopt};
    return made;
}

// Without a device the lamp has no owner, so it cannot be reached through a service or a room's
// device.
HueResource lamp(const QString& id, const QString& name, std::optional<QString> device)
{
    HueResource made = resource(id, "light", name);
    if (device)
        made.owner = HueRef{*device, "device"};
    return made;
}

// An absent renderer flag stands for a reply that does not give it. The room r2 has one service
// with false and one without the flag, and neither is offered.
HueResource service(const QString& id, const QString& device, std::optional<bool> renderer)
{
    HueResource made = resource(id, "entertainment");
    made.owner = HueRef{device, "device"};
    made.renderer = renderer;
    return made;
}

// In these fixtures rooms name devices as children and zones name lamps.
HueResource group(const QString& id, const QString& type, const QString& name, const QList<HueRef>& children)
{
    HueResource made = resource(id, type, name);
    made.children = children;
    return made;
}

// The members are typed "entertainment" even when a test passes the id of a lamp or device, so the
// expected results hold only if lookups go by the id and not by the stated type.
HueChannel channel(qint64 id, const QStringList& serviceIDs)
{
    HueChannel made;
    made.channel_id = id;
    for (const QString& rid : serviceIDs)
        made.members.append({HueRef{rid, "entertainment"}, 0});
    return made;
}

// A small home as a Bridge reports it: device d1 with two lamps and two rendering services, device d2
// with a gradient strip, device d3 whose service cannot render, a lamp whose device is not in the list,
// resource types the program does not know, and a zone that names a lamp that is gone.
HueInventory home()
{
    HueResource strip = lamp("l3", "Desk 1", "d2");
    strip.gradient = HueGradient{7};
    HueResource area = resource("a1", "entertainment_configuration", "TV");
    // Channel 0 reaches l1 and l2 through e1 and d1, channel 1 names the lamp l3 itself, and
    // channels 2 and 3 both reach l3 through e2. The area thus drives three lamps, one of them
    // three times over.
    area.channels = QList<HueChannel>{channel(0, {"e1"}), channel(1, {"l3"}), channel(2, {"e2"}), channel(3, {"e2"})};
    // The order matters: e1 stands before e1b, which makes it the first renderer of d1, and the
    // rooms are deliberately not in name order.
    return HueInventory({
        resource("bh", "bridge_home", "Home"),
        group("r1", "room", "Living", {{"d1", "device"}}),
        resource("d1", "device", "Hue bulbs"),
        lamp("l1", "Desk 10", "d1"),
        lamp("l2", "desk 2", "d1"),
        service("e1", "d1", true),
        service("e1b", "d1", true),
        resource("d2", "device", "Strip"),
        strip,
        service("e2", "d2", true),
        group("r3", "room", "Bedroom", {{"d2", "device"}}),
        lamp("l4", "Shelf", "d3"),
        service("e3", "d3", false),
        service("e4", "d3", std::nullopt),
        group("r2", "room", "Office", {{"d3", "device"}}),
        group("z1", "zone", "Desk zone", {{"l1", "light"}, {"l2", "light"}, {"gone", "light"}}),
        lamp("l5", "Porch", "dx"),
        lamp("l6", "Loose", std::nullopt),
        area,
        resource("zc", "zigbee_connectivity"),
    });
}

// Tells resources of the same name apart, which namesOf cannot.
QStringList idsOf(const QList<HueResource>& resources)
{
    QStringList ids;
    for (const HueResource& resource : resources)
        ids.append(resource.id);
    return ids;
}

QStringList namesOf(const QList<HueResource>& resources)
{
    QStringList names;
    for (const HueResource& resource : resources)
        names.append(resource.name());
    return names;
}

// Returns a reference into the given inventory, so that must be a variable that outlives the
// result and does not change its list meanwhile; a temporary home() would leave it dangling. An
// unknown id throws, and gtest reports that as a failed test.
const HueResource& byID(const HueInventory& inventory, const QString& id)
{
    for (const HueResource& resource : inventory.resources) {
        if (resource.id == id)
            return resource;
    }
    throw std::logic_error("no such resource in the fixture");
}

} // namespace

TEST(Lights, OrderedLikeAFileBrowserWhateverTheCase)
{
    // Digits compare by value, so 2 comes before 10, and the small d of "desk 2" does not move it
    // behind the capitals.
    EXPECT_EQ(namesOf(home().lights(english)), QStringList({"Desk 1", "desk 2", "Desk 10", "Loose", "Porch", "Shelf"}));
}

TEST(Lights, CLocaleStillOrdersDigitsByValue)
{
    // Plain code point order would give "Lamp 1", "Lamp 10", "lamp 2", so the expected order needs
    // case and digits handled for this locale too.
    const HueInventory inventory({lamp("a", "Lamp 10", "d"), lamp("b", "lamp 2", "d"), lamp("c", "Lamp 1", "d")});
    EXPECT_EQ(namesOf(inventory.lights(QLocale::c())), QStringList({"Lamp 1", "lamp 2", "Lamp 10"}));
}

TEST(Lights, NamesDifferingOnlyInCaseHaveOneOrderAndEqualNamesKeepReplyOrder)
{
    // The two inventories differ only in which of "Lamp" and "lamp" comes first. Equal results
    // show that this tie is not settled by reply order; which spelling wins is left open.
    const HueInventory upperFirst(
        {lamp("A", "Lamp", "d"), lamp("a", "lamp", "d"), lamp("x", "Same", "d"), lamp("y", "Same", "d")});
    const HueInventory lowerFirst(
        {lamp("a", "lamp", "d"), lamp("A", "Lamp", "d"), lamp("x", "Same", "d"), lamp("y", "Same", "d")});
    EXPECT_EQ(idsOf(upperFirst.lights(english)), idsOf(lowerFirst.lights(english)));
    // Fully equal names do keep reply order, so x stays ahead of y.
    EXPECT_EQ(idsOf(upperFirst.lights(english)).mid(2), QStringList({"x", "y"}));
}

TEST(Lights, UnnamedLampsSortByTheirFallbackName)
{
    // The empty name comes first, then b as "Unnamed light", then "Window".
    const HueInventory inventory({lamp("a", "Window", "d"), resource("b", "light"), lamp("c", "", "d")});
    EXPECT_EQ(idsOf(inventory.lights(english)), QStringList({"c", "b", "a"}));
}

TEST(Rooms, RoomsAndZonesInCodePointOrder)
{
    EXPECT_EQ(namesOf(home().rooms()), QStringList({"Bedroom", "Desk zone", "Living", "Office"}));
    const HueInventory desks(
        {group("a", "room", "Desk 10", {}), group("b", "zone", "desk 2", {}), group("c", "room", "Desk 1", {})});
    // Unlike lamps, rooms sort with capitals ahead of small letters and digits one by one, so
    // "Desk 10" comes before "desk 2".
    EXPECT_EQ(namesOf(desks.rooms()), QStringList({"Desk 1", "Desk 10", "desk 2"}));
}

TEST(Rooms, ComparesWholeCodePointsOfNormalizedNames)
{
    // UTF-16 would put the emoji (a surrogate pair) before U+FFFD; a decomposed é would sort before "f"
    // unless it is composed first. Composed and decomposed forms are the same name and keep reply order.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The letter e followed by the combining accent U+0301; the next line has the same letter as
    // the single code point U+00E9.
    const QString decomposed = QString::fromUtf8("e\xCC\x81");
    const QString composed = QString::fromUtf8("\xC3\xA9");
    const HueInventory inventory({group("emoji", "room", emoji, {}), group("fffd", "room", QString(QChar(0xFFFD)), {}),
                                  group("decomposed", "zone", decomposed, {}), group("f", "room", "f", {}),
                                  group("composed", "room", composed, {})});
    // By code point: f is U+0066, both accented names compare as U+00E9, then U+FFFD, then the
    // emoji at U+1F600.
    EXPECT_EQ(idsOf(inventory.rooms()), QStringList({"f", "decomposed", "composed", "fffd", "emoji"}));
}

TEST(Areas, OnlyEntertainmentConfigurationsInCodePointOrder)
{
    HueInventory inventory = home();
    inventory.resources.append(resource("a2", "entertainment_configuration"));
    inventory.resources.append(resource("a3", "entertainment_configuration", "Kitchen"));
    // The area without a name takes part under its fallback text, which puts it after "TV".
    EXPECT_EQ(namesOf(inventory.areas()), QStringList({"Kitchen", "TV", "Unnamed entertainment configuration"}));
}

TEST(Queries, EmptyInventoryGivesNothing)
{
    const HueInventory empty;
    // Its child device is not in the inventory, so the room leads to no lamp.
    const HueResource room = group("r", "room", "R", {{"d", "device"}});
    EXPECT_TRUE(empty.lights(english).isEmpty());
    EXPECT_TRUE(empty.rooms().isEmpty());
    EXPECT_TRUE(empty.areas().isEmpty());
    EXPECT_TRUE(empty.lightIDs(channel(0, {"e"})).isEmpty());
    EXPECT_TRUE(empty.lightIDs(QString("a")).isEmpty());
    EXPECT_TRUE(empty.lightIDs(room).isEmpty());
    EXPECT_TRUE(empty.entertainmentServices(room, english).isEmpty());
    EXPECT_TRUE(empty.entertainmentRooms().isEmpty());
}

// Which lamps one channel drives, by what its members name.
struct ChannelCase {
    const char* name;
    QStringList memberIDs;
    QSet<QString> lights;
};

void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelLights : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelLights, FollowTheMembers)
{
    EXPECT_EQ(home().lightIDs(channel(0, GetParam().memberIDs)), GetParam().lights);
}

// A member id that belongs to a lamp means that lamp alone. Otherwise the lamps sought are those
// owned by the resource's owner, or by the id itself if the resource has no owner or is not
// listed. So e1 leads to d1 and on to l1 and l2, while dx finds l5 without being listed. Rendering
// plays no part: e3 cannot render and still leads to l4.
INSTANTIATE_TEST_SUITE_P(Queries, ChannelLights,
                         testing::Values(ChannelCase{"LampIdGivesThatLampAlone", {"l1"}, {"l1"}},
                                         ChannelCase{"ServiceGivesEveryLampOfItsDevice", {"e1"}, {"l1", "l2"}},
                                         ChannelCase{"DeviceWithoutOwnerGivesItsLamps", {"d1"}, {"l1", "l2"}},
                                         ChannelCase{"UnlistedIdGivesLampsOwnedByThatId", {"dx"}, {"l5"}},
                                         ChannelCase{"UnlistedIdOwningNothingGivesNone", {"ghost"}, {}},
                                         ChannelCase{"ResourceOwnedByNothingMatchesAsItself", {"r1"}, {}},
                                         ChannelCase{"MembersAreUnited", {"e2", "l1", "e3"}, {"l1", "l3", "l4"}},
                                         ChannelCase{"NoMembersGivesNone", {}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Queries, ChannelMemberFindsTheFirstResourceWithItsId)
{
    // A lamp and a service share the id; the lamp comes first, so it alone is meant.
    HueInventory inventory = home();
    // Without this lamp in front, e1 would mean the service and give l1 and l2.
    inventory.resources.prepend(lamp("e1", "Twin", "d9"));
    EXPECT_EQ(inventory.lightIDs(channel(0, {"e1"})), QSet<QString>{"e1"});
}

TEST(Queries, AreaLightsAreTheUnionOfItsChannels)
{
    const HueInventory inventory = home();
    EXPECT_EQ(inventory.lightIDs(QString("a1")), (QSet<QString>{"l1", "l2", "l3"}));
    EXPECT_TRUE(inventory.lightIDs(QString("nowhere")).isEmpty());
    // Another kind of resource with the id is not an area.
    EXPECT_TRUE(inventory.lightIDs(QString("r1")).isEmpty());
    EXPECT_TRUE(inventory.lightIDs(QString("l1")).isEmpty());

    // A lamp is present but no channel leads to it, so the area must not fall back to the whole
    // inventory.
    HueInventory withoutChannels({resource("a", "entertainment_configuration", "Empty"), lamp("l", "L", "d")});
    EXPECT_TRUE(withoutChannels.lightIDs(QString("a")).isEmpty());
}

TEST(Queries, AreaWithOneUnreadableMemberDrivesNoLamps)
{
    // Channel 0 is complete and would drive l by itself. The service in channel 1 lacks its rtype,
    // which drops the whole channel list.
    const auto decoded = HueInventory::decode(R"({"data":[
        {"id":"d","type":"device"},
        {"id":"l","type":"light","owner":{"rid":"d","rtype":"device"}},
        {"id":"e","type":"entertainment","owner":{"rid":"d","rtype":"device"},"renderer":true},
        {"id":"a","type":"entertainment_configuration","channels":[
            {"channel_id":0,"members":[{"service":{"rid":"e","rtype":"entertainment"},"index":0}]},
            {"channel_id":1,"members":[{"service":{"rid":"e"},"index":1}]}]}]})");
    ASSERT_TRUE(decoded.ok());
    // The area has a good id and type, so it counts as read and nothing reports the lost channels.
    EXPECT_TRUE(decoded->skipped.isEmpty());
    EXPECT_FALSE(byID(decoded->inventory, "a").channels);
    EXPECT_TRUE(decoded->inventory.lightIDs(QString("a")).isEmpty());
}

TEST(Queries, FindsAnAreaOrARoomByIdAsTheirListsOrderThem)
{
    HueInventory inventory = home();
    // Guards the dereference on the next line.
    ASSERT_TRUE(inventory.area("a1"));
    EXPECT_EQ(inventory.area("a1")->name(), "TV");
    EXPECT_EQ(inventory.room("z1")->name(), "Desk zone");
    // Only its own kind of resource counts.
    EXPECT_FALSE(inventory.area("r1"));
    EXPECT_FALSE(inventory.room("a1"));
    EXPECT_FALSE(inventory.area("nowhere"));

    // Of resources that share an id, the one the list shows first: by name, then in reply order.
    inventory.resources.append(resource("a1", "entertainment_configuration", "Den"));
    inventory.resources.append(resource("a1", "entertainment_configuration", "Den"));
    // Marks the second "Den", so that comparing whole resources can tell the two apart.
    inventory.resources.last().metadata->archetype = QStringLiteral("second");
    inventory.resources.append(group("r1", "room", "Attic", {}));
    for (const QString& id : {QStringLiteral("a1"), QStringLiteral("r1")}) {
        const QList<HueResource> listed = id == "a1" ? inventory.areas() : inventory.rooms();
        // The expected resource is taken from the list itself, which ties the lookup to the list's
        // order.
        const auto first = std::find_if(listed.begin(), listed.end(), [&](const HueResource& r) { return r.id == id; });
        EXPECT_EQ(id == "a1" ? inventory.area(id) : inventory.room(id), *first) << id.toStdString();
    }
    // "Den" sorts before "TV", so the appended area wins over the original one with the same id.
    EXPECT_EQ(inventory.area("a1")->name(), "Den");
    // The first "Den" was returned, the one without the mark.
    EXPECT_FALSE(inventory.area("a1")->metadata->archetype);
}

TEST(Queries, ChannelGroupTakesEveryChannelMateInTurn)
{
    // Channel 0 drives l1 and l2 (device d1), channel 1 l2 and l3, channel 2 l4 alone.
    HueResource area = resource("a", "entertainment_configuration", "Chain");
    area.channels = QList<HueChannel>{channel(0, {"e1"}), channel(1, {"l2", "l3"}), channel(2, {"l4"})};
    const HueInventory inventory({lamp("l1", "One", "d1"), lamp("l2", "Two", "d1"), service("e1", "d1", true),
                                  lamp("l3", "Three", "d2"), lamp("l4", "Four", "d3"), area});
    const QSet<QString> chain{"l1", "l2", "l3"};
    // l1 shares channel 0 with l2, and l2 shares channel 1 with l3, so the group grows until no
    // channel adds a lamp.
    EXPECT_EQ(inventory.channelGroup(area, "l1"), chain);
    EXPECT_EQ(inventory.channelGroup(area, "l3"), chain) << "through l2's second channel";
    EXPECT_EQ(inventory.channelGroup(area, "l4"), QSet<QString>{"l4"});
    // A lamp that no channel drives is a group of its own, even when its id is not in the
    // inventory. The same holds below for an area without channels.
    EXPECT_EQ(inventory.channelGroup(area, "elsewhere"), QSet<QString>{"elsewhere"});
    EXPECT_EQ(inventory.channelGroup(resource("b", "entertainment_configuration", "Bare"), "l1"), QSet<QString>{"l1"});
}

TEST(Queries, RoomLightsGoThroughDevicesZoneLightsByLamp)
{
    const HueInventory inventory = home();
    EXPECT_EQ(inventory.lightIDs(byID(inventory, "r1")), (QSet<QString>{"l1", "l2"}));
    // The zone also names "gone", which is left out because no such lamp is listed.
    EXPECT_EQ(inventory.lightIDs(byID(inventory, "z1")), (QSet<QString>{"l1", "l2"}));
    EXPECT_EQ(inventory.lightIDs(byID(inventory, "r2")), QSet<QString>{"l4"});
    EXPECT_TRUE(inventory.lightIDs(resource("r", "room", "Bare")).isEmpty());
}

// What a room or zone offers to a new Entertainment area.
struct OfferCase {
    const char* name;
    QString room;
    // Each holds the service id, the lamp id and whether the lamp has a gradient.
    QList<HueEntertainmentArea::Member> members;
};

void PrintTo(const OfferCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoomOffer : public testing::TestWithParam<OfferCase> {};

TEST_P(RoomOffer, ListsLampsWithTheirDevicesFirstRenderer)
{
    const HueInventory inventory = home();
    EXPECT_EQ(inventory.entertainmentServices(byID(inventory, GetParam().room), english), GetParam().members);
}

// Members follow the order of the lamp list, so l2 ("desk 2") precedes l1 ("Desk 10"). Both get
// e1, the first rendering service of d1; e1b is not offered.
INSTANTIATE_TEST_SUITE_P(Queries, RoomOffer,
                         testing::Values(OfferCase{"TwoLampsOfOneDeviceShareItsFirstService",
                                                   "r1",
                                                   {{"e1", "l2", false}, {"e1", "l1", false}}},
                                         OfferCase{
                                             "ZoneOffersItsLamps", "z1", {{"e1", "l2", false}, {"e1", "l1", false}}},
                                         OfferCase{"GradientLampIsMarked", "r3", {{"e2", "l3", true}}},
                                         OfferCase{"NonRenderingServicesOfferNothing", "r2", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Queries, LampsWithoutOwnerOrServiceAreLeftOut)
{
    HueInventory inventory = home();
    // No service belongs to l5's device dx, and l6 has no owner, so only l1 can be paired with a
    // service. All three still count as lamps of the zone.
    const HueResource porch = group("p", "zone", "Porch", {{"l5", "light"}, {"l6", "light"}, {"l1", "light"}});
    inventory.resources.append(porch);
    EXPECT_EQ(inventory.lightIDs(porch), (QSet<QString>{"l1", "l5", "l6"}));
    EXPECT_EQ(inventory.entertainmentServices(porch, english),
              (QList<HueEntertainmentArea::Member>{{"e1", "l1", false}}));
}

TEST(Queries, EntertainmentRoomsAreTheRoomsThatOfferALamp)
{
    // Same order as rooms(), less r2, whose services do not render.
    EXPECT_EQ(idsOf(home().entertainmentRooms()), QStringList({"r3", "z1", "r1"}));
    EXPECT_EQ(idsOf(home().rooms()), QStringList({"r3", "z1", "r1", "r2"}));
}
