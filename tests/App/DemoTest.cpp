/*
 * Pins down how the demo launch gets its data: the lamp count read from text or from the
 * environment, the inventory built for that count, the timed script split into steps, and the
 * command each text stands for. The text readers are checked by tables of cases, where every row
 * carries an input, the expected value and a name for the test output. The inventory tests instead
 * build whole inventories and look into them through small helpers that turn resources into lists
 * or sets of ids. Lists are used where the order matters and sets where it does not.
 */
#include "App/Demo.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

// Keeps the order of the input, so comparing the result with a QStringList checks the order of the
// resources as well as which ones are there.
QStringList ids(const QList<HueResource>& resources)
{
    QStringList out;
    for (const HueResource& resource : resources)
        out.append(resource.id);
    return out;
}

// The pointer leads into inventory.resources, so it holds only while that inventory lives
// unchanged. Keep the inventory in a named variable before using the result; an unknown id gives
// nullptr.
const HueResource* find(const HueInventory& inventory, const QString& id)
{
    for (const HueResource& resource : inventory.resources) {
        if (resource.id == id)
            return &resource;
    }
    return nullptr;
}

// An absent room gives an empty set, so the calling test fails on a readable comparison instead of
// following a null pointer. The found pointer is used up inside this call, which is why a
// temporary inventory may be passed in.
QSet<QString> roomLamps(const HueInventory& inventory, const char* room)
{
    const HueResource* found = find(inventory, QLatin1String(room));
    return found ? inventory.lightIDs(*found) : QSet<QString>();
}

} // namespace

struct LampsCase {
    std::string name;
    QString value;
    int lamps;
};

// GoogleTest finds this overload through the namespace of LampsCase, so the two have to stay in
// the same one. Without it a failing row would be printed as raw bytes.
void PrintTo(const LampsCase& c, std::ostream* os)
{
    *os << c.name;
}

class DemoAreaLamps : public testing::TestWithParam<LampsCase> {};

TEST_P(DemoAreaLamps, ReadsAStrictIntegerHeldToOneToTen)
{
    EXPECT_EQ(Demo::areaLamps(GetParam().value), GetParam().lamps);
}

// The rows fall into two groups. Text that reads as a 64-bit integer is held to 1 to 10, so 25
// gives 10 and -4 gives 1; any other text gives the default of 3. The last four rows sit on the
// edge between the groups: 9223372036854775807 still fits and is held to 10, while one more no
// longer fits and gives 3. Row names become part of the test names, so they must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, DemoAreaLamps,
                         testing::Values(LampsCase{"EmptyGivesThree", QString(), 3},
                                         LampsCase{"ZeroGivesOne", QStringLiteral("0"), 1},
                                         LampsCase{"NegativeGivesOne", QStringLiteral("-4"), 1},
                                         LampsCase{"AboveTenGivesTen", QStringLiteral("25"), 10},
                                         LampsCase{"PlusSignIsANumber", QStringLiteral("+7"), 7},
                                         LampsCase{"LeadingZeros", QStringLiteral("007"), 7},
                                         LampsCase{"LeadingSpaceGivesThree", QStringLiteral(" 7"), 3},
                                         LampsCase{"TrailingSpaceGivesThree", QStringLiteral("7 "), 3},
                                         LampsCase{"LettersGiveThree", QStringLiteral("five"), 3},
                                         LampsCase{"DecimalPointGivesThree", QStringLiteral("5.0"), 3},
                                         LampsCase{"HexGivesThree", QStringLiteral("0x5"), 3},
                                         LampsCase{"SignAloneGivesThree", QStringLiteral("-"), 3},
                                         LampsCase{"TwoSignsGiveThree", QStringLiteral("+-5"), 3},
                                         LampsCase{"OtherScriptsDigitsGiveThree", QStringLiteral("\u0667"), 3},
                                         LampsCase{"LargestInt64IsTen", QStringLiteral("9223372036854775807"), 10},
                                         LampsCase{"PastInt64IsNoNumber", QStringLiteral("9223372036854775808"), 3},
                                         LampsCase{"SmallestInt64IsOne", QStringLiteral("-9223372036854775808"), 1},
                                         LampsCase{"BelowInt64IsNoNumber", QStringLiteral("-9223372036854775809"), 3}),
                         [](const testing::TestParamInfo<LampsCase>& info) { return info.param.name; });

// The table above is registered as Cases/DemoAreaLamps, so this plain test can carry the same
// suite name without sharing its fixture.
TEST(DemoAreaLamps, ComesFromTheEnvironment)
{
    QProcessEnvironment environment;
    EXPECT_EQ(Demo::areaLamps(environment), 3);
    environment.insert(QStringLiteral("GLWM_DEMO_LAMPS"), QStringLiteral("6"));
    EXPECT_EQ(Demo::areaLamps(environment), 6);
    // A variable that is set but empty counts the same as one that is not set: back to 3, not 1.
    environment.insert(QStringLiteral("GLWM_DEMO_LAMPS"), QString());
    EXPECT_EQ(Demo::areaLamps(environment), 3);
}

TEST(DemoInventory, ThreeLampsAsTheTableLaysThemOut)
{
    const HueInventory inventory = Demo::inventory(3);
    // A count of 3 gives five lamps: lamp-0 to lamp-2 for the area and the studio, and two more
    // for the living room. Each lamp is followed directly by its entertainment service, then come
    // the rooms and last the area.
    EXPECT_EQ(ids(inventory.resources),
              (QStringList{"lamp-0", "ent-0", "lamp-1", "ent-1", "lamp-2", "ent-2", "lamp-3", "ent-3", "lamp-4",
                           "ent-4", "room-studio", "room-living", Demo::areaID}));

    const HueResource* lamp = find(inventory, QStringLiteral("lamp-1"));
    // Stops the test here if the lamp is missing, as the lines below follow the pointer.
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->name(), QStringLiteral("Desk glow"));
    EXPECT_EQ(lamp->metadata->archetype, QStringLiteral("floor_shade"));
    EXPECT_EQ(lamp->owner, (HueRef{QStringLiteral("device-1"), QStringLiteral("device")}));
    EXPECT_EQ(lamp->on, HueOn{true});
    EXPECT_EQ(lamp->dimming, HueDimming{65});
    EXPECT_EQ(lamp->color->xy, (HueXY{0.45, 0.41}));

    const QList<HueResource> areas = inventory.areas();
    ASSERT_EQ(areas.size(), 1);
    const HueResource& area = areas.first();
    EXPECT_EQ(area.name(), QStringLiteral("Studio lights"));
    EXPECT_EQ(area.status, QStringLiteral("inactive"));
    ASSERT_TRUE(area.channels);
    // Has to be fatal, because the loop below indexes the channels up to 2.
    ASSERT_EQ(area.channels->size(), 3);
    for (qint64 i = 0; i < 3; ++i) {
        const HueChannel& channel = area.channels->at(i);
        EXPECT_EQ(channel.channel_id, i);
        // The three channels run from left to right at x = -1, 0 and 1. These values are exact in
        // a double, so plain equality is enough.
        EXPECT_EQ(channel.position, (HuePosition{double(i - 1), 0, 0}));
        EXPECT_EQ(inventory.lightIDs(channel), QSet<QString>{QStringLiteral("lamp-%1").arg(i)});
    }

    // The area, the studio and lampIDs() have to agree on the same lamps, here lamp-0 to lamp-2,
    // although each finds them by another route.
    EXPECT_EQ(inventory.lightIDs(QLatin1String(Demo::areaID)), Demo::lampIDs(3));
    EXPECT_EQ(roomLamps(inventory, "room-studio"), Demo::lampIDs(3));
    EXPECT_EQ(roomLamps(inventory, "room-living"), (QSet<QString>{"lamp-3", "lamp-4"}));
    // The living room comes first here although the resources list the studio first, so rooms()
    // does not simply keep the stored order.
    EXPECT_EQ(ids(inventory.rooms()), (QStringList{"room-living", "room-studio"}));

    // The living room's lamps can form a new area: their services are read as renderers.
    const HueResource* living = find(inventory, QStringLiteral("room-living"));
    ASSERT_TRUE(living);
    const QList<HueEntertainmentArea::Member> members = inventory.entertainmentServices(*living);
    ASSERT_EQ(members.size(), 2);
    // Lamp 4 comes before lamp 3, again not the order of the resources. A change to the ordering
    // in entertainmentServices() shows up here.
    EXPECT_EQ(members[0], (HueEntertainmentArea::Member{QStringLiteral("ent-4"), QStringLiteral("lamp-4"), false}));
    EXPECT_EQ(members[1], (HueEntertainmentArea::Member{QStringLiteral("ent-3"), QStringLiteral("lamp-3"), false}));
}

TEST(DemoInventory, TenLampsUseTheWholeNameTable)
{
    const HueInventory inventory = Demo::inventory(10);
    QStringList names;
    // Ten lamps in the area and two in the living room make twelve, lamp-0 to lamp-11, one for
    // each name in the list below.
    for (int i = 0; i < 12; ++i) {
        const HueResource* lamp = find(inventory, QStringLiteral("lamp-%1").arg(i));
        ASSERT_TRUE(lamp) << i;
        names.append(lamp->name());
    }
    EXPECT_EQ(names, (QStringList{"Floor lamp", "Desk glow", "Lightstrip", "Reading lamp", "Pendant", "Spot 1",
                                  "Spot 2", "Spot 3", "Shelf", "Hallway", "Kitchen", "Porch"}));
    EXPECT_EQ(inventory.lights().size(), 12);
    EXPECT_EQ(roomLamps(inventory, "room-living"), (QSet<QString>{"lamp-10", "lamp-11"}));
    // Only ten of the twelve lamps belong to the area; the living room's two stay outside it.
    EXPECT_EQ(inventory.lightIDs(QLatin1String(Demo::areaID)).size(), 10);
}

TEST(DemoInventory, OnlyLampTwoIsALightstripWhateverTheCount)
{
    // The lightstrip changes sides with the count: at 1 or 2 lamp-2 lies beyond the area's lamps,
    // at 3 and 10 it is one of them. Its archetype has to follow the lamp's index and not its
    // room.
    for (int lamps : {1, 2, 3, 10}) {
        const HueInventory inventory = Demo::inventory(lamps);
        QStringList strips;
        for (const HueResource& lamp : inventory.lights()) {
            if (lamp.metadata->archetype == QStringLiteral("hue_lightstrip"))
                strips.append(lamp.id);
        }
        EXPECT_EQ(strips, QStringList{"lamp-2"}) << lamps;
    }
    // With one lamp in the area, the lightstrip sits in the living room.
    EXPECT_EQ(roomLamps(Demo::inventory(1), "room-living"), (QSet<QString>{"lamp-1", "lamp-2"}));
}

// The limits are 1 and 10, the same as for the text reader, but applied here to a number passed in
// directly. Comparing whole inventories shows that nothing in them still carries the count that
// was asked for.
TEST(DemoInventory, ACountOutsideTheRangeIsHeldToIt)
{
    EXPECT_EQ(Demo::inventory(0), Demo::inventory(1));
    EXPECT_EQ(Demo::inventory(50), Demo::inventory(10));
    EXPECT_EQ(Demo::lampIDs(0), Demo::lampIDs(1));
    EXPECT_EQ(Demo::lampIDs(11).size(), 10);
}

struct ScriptCase {
    std::string name;
    QString script;
    QList<Demo::Step> steps;
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class DemoScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(DemoScript, KeepsTheValidStepsInOrder)
{
    EXPECT_EQ(Demo::script(GetParam().script), GetParam().steps);
}

using Step = Demo::Step;

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoScript,
    testing::Values(
        ScriptCase{"Example",
                   QStringLiteral("1:start,8:pause,10:180,12:stop"),
                   {Step{1, "start"}, Step{8, "pause"}, Step{10, "180"}, Step{12, "stop"}}},
        ScriptCase{"BrokenPiecesAreSkipped",
                   QStringLiteral("2:start,,x:stop,3:,:pause,5:stop"),
                   {Step{2, "start"}, Step{5, "stop"}}},
        ScriptCase{"Empty", QString(), {}}, ScriptCase{"OnlyCommas", QStringLiteral(",,,"), {}},
        ScriptCase{"NoColon", QStringLiteral("start"), {}},
        ScriptCase{"FractionsAndExponents",
                   QStringLiteral("1.5:pause,.5:again,2e1:stop,+3:free"),
                   {Step{1.5, "pause"}, Step{0.5, "again"}, Step{20, "stop"}, Step{3, "free"}}},
        ScriptCase{"SpacesAroundTheTimeSkipTheStep", QStringLiteral(" 1:start,1 :start"), {}},
        ScriptCase{"TheCommandIsKeptAsWritten",
                   QStringLiteral("1: start,2:Stop,3:a:b"),
                   {Step{1, " start"}, Step{2, "Stop"}, Step{3, "a:b"}}},
        ScriptCase{"TimesThatAreNotFiniteSkipTheStep",
                   QStringLiteral("inf:start,-inf:stop,nan:pause,infinity:again,1e999:free,4:challenge"),
                   {Step{4, "challenge"}}},
        ScriptCase{"NotAPlainNumber", QStringLiteral("0x10:start,1,5:stop,2s:pause,\u0661:again"), {Step{5, "stop"}}},
        ScriptCase{"EqualTimesBothStay", QStringLiteral("1:start,1:stop"), {Step{1, "start"}, Step{1, "stop"}}}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

struct CommandCase {
    std::string name;
    QString text;
    // A row that names only a kind leaves the watts at their default, and the comparison takes
    // them in too.
    Demo::Command command;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class DemoCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(DemoCommand, NamesWhatTheControllerDoes)
{
    EXPECT_EQ(Demo::command(GetParam().text), GetParam().command);
}

using Kind = Demo::Command::Kind;

// Words match exactly, with no trimming and no change of case. Other text is tried as a number of
// watts: negative values become 0, while 5000 passes through without an upper limit. Infinity, NaN
// and an overflowing 1e999 give Kind::none, so no such value reaches the watts.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemoCommand,
    testing::Values(CommandCase{"Start", "start", {Kind::start}}, CommandCase{"Pause", "pause", {Kind::pause}},
                    CommandCase{"Stop", "stop", {Kind::stop}}, CommandCase{"Again", "again", {Kind::again}},
                    CommandCase{"Free", "free", {Kind::free}}, CommandCase{"Challenge", "challenge", {Kind::challenge}},
                    CommandCase{"Rattle", "rattle", {Kind::rattle}}, CommandCase{"Setup", "setup", {Kind::setup}},
                    CommandCase{"Bike", "bike", {Kind::bike}}, CommandCase{"Bridge", "bridge", {Kind::bridge}},
                    CommandCase{"Lamps", "lamps", {Kind::lamps}}, CommandCase{"CaseMatters", "Start", {Kind::none}},
                    CommandCase{"NoTrimming", "stop ", {Kind::none}}, CommandCase{"Empty", "", {Kind::none}},
                    CommandCase{"WattsAsWritten", "140", {Kind::watts, 140}},
                    CommandCase{"WattsWithAFraction", "97.5", {Kind::watts, 97.5}},
                    CommandCase{"WattsAboveAnyRangeStay", "5000", {Kind::watts, 5000}},
                    CommandCase{"WattsWithALeadingSpaceDoNothing", " 140", {Kind::none}},
                    CommandCase{"NegativeWattsAreZero", "-20", {Kind::watts, 0}},
                    CommandCase{"InfiniteWattsDoNothing", "inf", {Kind::none}},
                    CommandCase{"NegativeInfinityDoesNothing", "-inf", {Kind::none}},
                    CommandCase{"NaNWattsDoNothing", "nan", {Kind::none}},
                    CommandCase{"OverflowingWattsDoNothing", "1e999", {Kind::none}},
                    CommandCase{"ALocaleCommaIsNoNumber", "1,5", {Kind::none}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST(DemoCommand, NegativeZeroWattsAreAPlainZero)
{
    const Demo::Command command = Demo::command(QStringLiteral("-0"));
    EXPECT_EQ(command.kind, Kind::watts);
    // Negative zero compares equal to zero, so an ordinary comparison could not tell them apart;
    // only the sign bit does.
    EXPECT_FALSE(std::signbit(command.watts));
}
