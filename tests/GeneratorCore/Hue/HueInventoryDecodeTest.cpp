/*
 * Feeds JSON text to the Hue reply decoder and checks how far each kind of bad input spreads. A
 * wrong outer shape fails the whole reply, an element without a readable id and type is skipped
 * and leaves a text, and a malformed optional field merely becomes absent while its resource
 * stays. Whole replies go through decodeOk or HueInventory::decode, single objects through
 * readResource or HueResource::fromJson. Failures are compared by the text that describe makes of
 * them, so wording and path are both pinned here.
 */
#include "GeneratorCore/Hue/HueInventory.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The smallest element that decodes, plus a name. The id is pasted in unescaped, so it must hold
// no quote or backslash.
QByteArray lamp(const char* id)
{
    return QByteArray(R"({"id":")") + id + R"(","type":"light","metadata":{"name":"Lamp"}})";
}

// Takes the elements already joined by commas and puts them in the data list, so their order gives
// the index seen in failure texts.
QByteArray reply(const QByteArray& dataElements)
{
    return R"({"errors":[],"data":[)" + dataElements + "]}";
}

// Uses EXPECT because ASSERT returns without a value and cannot compile in a function that returns
// one. After a failure the test goes on with an empty result.
HueInventory::Decoded decodeOk(const QByteArray& bytes)
{
    // Not const, so that the value can be moved out below.
    auto decoded = HueInventory::decode(bytes);
    // The message is built on success too when the check is evaluated, hence error() is read only
    // if there is no value.
    EXPECT_TRUE(decoded.ok()) << bytes.constData()
                              << " failed: " << (decoded ? "" : qPrintable(HueInventory::describe(decoded.error())));
    return decoded ? std::move(decoded).value() : HueInventory::Decoded{};
}

// Reads one resource object given as JSON text.
HueResource readResource(const QByteArray& json)
{
    // Text that does not parse gives an empty object here, so a typing slip in a test's JSON shows
    // up as a failed read for want of an id.
    const auto read = HueResource::fromJson(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(read.ok()) << json.constData();
    return read ? read.value() : HueResource{};
}

} // namespace

// Replies whose outer shape is wrong fail as a whole, with the fixed texts.
struct EnvelopeCase {
    // Also becomes the last part of the test's name, so it must be unique in its suite and hold
    // only letters, digits and underscores.
    const char* name;
    QByteArray reply;
    QString description;
};

// Must stand in the namespace of its type, here the global one, for gtest to find it. A failing
// case then prints its name instead of raw bytes.
void PrintTo(const EnvelopeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnvelopeFailure : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeFailure, FailsWithItsText)
{
    const auto decoded = HueInventory::decode(GetParam().reply);
    // Stops the test here on a success, since error() below needs a failure.
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(HueInventory::describe(decoded.error()), GetParam().description);
}

// A text is the kind of failure followed by the path, with list positions written as "Index n"
// from zero. At the root the path is empty, which leaves the trailing space in "null at "; a
// missing key adds a dot and its name, giving "missing .data". A lone number is valid JSON of the
// wrong type, whereas "1 2" is not JSON and counts as corrupt. Data is read first, so a bad errors
// value goes unreported when data is missing.
INSTANTIATE_TEST_SUITE_P(
    Decode, EnvelopeFailure,
    testing::Values(EnvelopeCase{"NoData", R"({"errors":[]})", "missing .data"},
                    EnvelopeCase{"NullData", R"({"data":null})", "null at data"},
                    EnvelopeCase{"DataIsAnObject", R"({"data":{}})", "unexpected type at data"},
                    EnvelopeCase{"DataIsAText", R"({"data":"x"})", "unexpected type at data"},
                    EnvelopeCase{"TopLevelList", R"([{"data":[]}])", "unexpected type at "},
                    EnvelopeCase{"TopLevelNumber", "5", "unexpected type at "},
                    EnvelopeCase{"TopLevelNull", " null ", "null at "},
                    EnvelopeCase{"NotJson", "<html>Bad Gateway</html>", "corrupt data at "},
                    EnvelopeCase{"TruncatedJson", R"({"data":[{"id":"a")", "corrupt data at "},
                    EnvelopeCase{"EmptyBytes", "", "corrupt data at "},
                    EnvelopeCase{"TwoTopLevelValues", "1 2", "corrupt data at "},
                    EnvelopeCase{"NumericErrorDescription", R"({"data":[],"errors":[{"description":5}]})",
                                 "unexpected type at errors.Index 0.description"},
                    EnvelopeCase{"ErrorsIsAnObject", R"({"data":[],"errors":{}})", "unexpected type at errors"},
                    EnvelopeCase{"ErrorIsANumber", R"({"data":[],"errors":[{"description":"a"},7]})",
                                 "unexpected type at errors.Index 1"},
                    EnvelopeCase{"ErrorIsNull", R"({"data":[],"errors":[null]})", "null at errors.Index 0"},
                    EnvelopeCase{"DataIsCheckedBeforeErrors", R"({"errors":5})", "missing .data"},
                    EnvelopeCase{"KeysAreCaseSensitive", R"({"Data":[]})", "missing .data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, EmptyDataGivesAnEmptyInventory)
{
    // There is no errors key either, and that counts as no errors.
    const auto decoded = decodeOk(R"({"data":[]})");
    EXPECT_TRUE(decoded.inventory.resources.isEmpty());
    EXPECT_TRUE(decoded.skipped.isEmpty());
    EXPECT_TRUE(decoded.errors.isEmpty());
}

TEST(Decode, BridgeErrorsComeBackAsTextsInOrder)
{
    // An error without a description, or with a null one, still yields a text, so four errors give
    // four texts at the same positions.
    const auto decoded =
        decodeOk(R"({"data":[],"errors":[{"description":"b"},{},{"description":null},{"description":"a"}]})");
    EXPECT_EQ(decoded.errors, QStringList({"b", "Unknown Hue error", "Unknown Hue error", "a"}));
    // A null list reads like an absent one, while an object in its place fails the whole reply.
    EXPECT_TRUE(decodeOk(R"({"data":[],"errors":null})").errors.isEmpty());
}

// One unreadable element between two good lamps: both lamps stay, the element becomes one skipped text.
struct SkipCase {
    const char* name;
    // Raw JSON placed second in the list, which is why the expected texts speak of Index 1.
    QByteArray element;
    // The type, the id, then the failure; a question mark stands for a part that could not be
    // read.
    QString skipped;
};

void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.name;
}

class SkippedElement : public testing::TestWithParam<SkipCase> {};

TEST_P(SkippedElement, IsNamedAndTheOthersAreRead)
{
    // The bad element sits in the middle, so a decoder that stopped at the first failure would
    // lose the last lamp.
    const auto decoded = decodeOk(reply(lamp("first") + "," + GetParam().element + "," + lamp("last")));
    // Ends the test on a wrong count, before the list is indexed.
    ASSERT_EQ(decoded.inventory.resources.size(), 2);
    EXPECT_EQ(decoded.inventory.resources[0].id, "first");
    EXPECT_EQ(decoded.inventory.resources[1].id, "last");
    EXPECT_EQ(decoded.skipped, QStringList{GetParam().skipped});
}

// A missing or null id or type hides only itself, so the other one is still named. A value of the
// wrong type hides both: the numeric id leaves "? ?" although the type is a good text. In the last
// case the escape, the newline and the direction mark each become one space; the last two and the
// separator make the three spaces before the question mark.
INSTANTIATE_TEST_SUITE_P(
    Decode, SkippedElement,
    testing::Values(SkipCase{"Number", "5", "? ?: unexpected type at data.Index 1"},
                    SkipCase{"Null", "null", "? ?: null at data.Index 1"},
                    SkipCase{"List", "[]", "? ?: unexpected type at data.Index 1"},
                    SkipCase{"MissingId", R"({"type":"light"})", "light ?: missing data.Index 1.id"},
                    SkipCase{"NullId", R"({"type":"light","id":null})", "light ?: null at data.Index 1.id"},
                    SkipCase{"NumericId", R"({"id":7,"type":"light"})", "? ?: unexpected type at data.Index 1.id"},
                    SkipCase{"NumericTypeHidesTheGoodId", R"({"id":"a","type":3})",
                             "? ?: unexpected type at data.Index 1.type"},
                    SkipCase{"MissingType", R"({"id":"a"})", "? a: missing data.Index 1.type"},
                    SkipCase{"NullType", R"({"id":"a","type":null})", "? a: null at data.Index 1.type"},
                    SkipCase{"NeitherIdNorTypeReportsTheId", R"({"on":{"on":true}})", "? ?: missing data.Index 1.id"},
                    SkipCase{"ControlAndDirectionCharactersInTheTypeAreBlanked", R"({"type":"li\u001b[2Jght\n\u202e"})",
                             "li [2Jght   ?: missing data.Index 1.id"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, SkippedTextsFollowTheListAndCountFromZero)
{
    // Elements 0 and 2 are unreadable. Their indexes are positions in the reply, so the good lamp
    // between them is counted too and the second text says Index 2.
    const auto decoded = decodeOk(reply(R"({"type":"room"},)" + lamp("a") + R"(,{"id":"z","type":false})"));
    EXPECT_EQ(decoded.skipped,
              QStringList({"room ?: missing data.Index 0.id", "? ?: unexpected type at data.Index 2.type"}));
    EXPECT_EQ(decoded.inventory.resources.size(), 1);
}

TEST(Decode, ResourcesSharingAnIdAllStayInReplyOrder)
{
    // Ids need be neither unique nor filled, and a type the program does not know is kept. Nothing
    // is merged, so lookups by id have to choose among duplicates themselves.
    const auto decoded =
        decodeOk(reply(lamp("same") + R"(,{"id":"same","type":"zone"},{"id":"","type":"weird_new_thing"})"));
    ASSERT_EQ(decoded.inventory.resources.size(), 3);
    EXPECT_EQ(decoded.inventory.resources[0].type, "light");
    EXPECT_EQ(decoded.inventory.resources[1].type, "zone");
    EXPECT_EQ(decoded.inventory.resources[2].id, "");
    EXPECT_EQ(decoded.inventory.resources[2].type, "weird_new_thing");
}

TEST(ReadResource, ReadsEveryField)
{
    // Keys without a counterpart in the expected value, such as id_v1, function, min_dim_level and
    // gamut_type, must not disturb the read.
    const HueResource read = readResource(R"({
        "id": "r1", "type": "light", "id_v1": "/lights/1",
        "owner": {"rid": "d1", "rtype": "device"},
        "metadata": {"name": "Desk", "archetype": "sultan_bulb", "function": "mixed"},
        "children": [{"rid": "c1", "rtype": "device"}],
        "services": [{"rid": "s1", "rtype": "light"}, {"rid": "s2", "rtype": "entertainment"}],
        "on": {"on": true},
        "dimming": {"brightness": 42.5, "min_dim_level": 0.2},
        "color": {"xy": {"x": 0.3, "y": 0.4}, "gamut_type": "C"},
        "color_temperature": {"mirek": 366, "mirek_valid": false},
        "channels": [{"channel_id": 3, "position": {"x": -1, "y": 0.5, "z": 0},
                      "members": [{"service": {"rid": "e1", "rtype": "entertainment"}, "index": 1}]}],
        "status": "active",
        "active_streamer": {"rid": "a1", "rtype": "auth_v1"},
        "renderer": true,
        "gradient": {"points_capable": 5}
    })");

    HueResource expected;
    expected.id = "r1";
    expected.type = "light";
    expected.owner = HueRef{"d1", "device"};
    expected.metadata = HueMetadata{"Desk", "sultan_bulb"};
    expected.children = QList<HueRef>{{"c1", "device"}};
    expected.services = QList<HueRef>{{"s1", "light"}, {"s2", "entertainment"}};
    expected.on = HueOn{true};
    expected.dimming = HueDimming{42.5};
    expected.color = HueColor{{0.3, 0.4}};
    expected.color_temperature = HueTemperature{366, false};
    // In the aggregate the members come before the position, the reverse of their order in the
    // JSON.
    expected.channels = QList<HueChannel>{{3, {{HueRef{"e1", "entertainment"}, 1}}, HuePosition{-1, 0.5, 0}}};
    expected.status = "active";
    expected.active_streamer = HueRef{"a1", "auth_v1"};
    expected.renderer = true;
    expected.gradient = HueGradient{5};
    EXPECT_EQ(read, expected);
}

// A readable resource with one malformed or unusual field: what that field becomes.
struct FieldCase {
    const char* name;
    QByteArray fields; // JSON members added to {"id":"x","type":"light"}
    // Runs after the id has been checked, and returns nothing, which lets it use ASSERT.
    std::function<void(const HueResource&)> check;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class FieldReading : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldReading, KeepsTheResource)
{
    // The fields follow a comma, so they must hold at least one member; an empty text would make
    // the JSON invalid.
    const HueResource read = readResource(R"({"id":"x","type":"light",)" + GetParam().fields + "}");
    EXPECT_EQ(read.id, "x");
    GetParam().check(read);
}

// An optional record is read whole or not at all: a value of the wrong type or a missing required
// key drops the record, or the whole list around it, but never the resource. Null counts as
// absent, and an empty object or list is kept as present but empty. No value is converted between
// text, number and boolean.
INSTANTIATE_TEST_SUITE_P(
    ReadResource, FieldReading,
    testing::Values(
        FieldCase{"BrightnessAsTextDropsDimming", R"("dimming":{"brightness":"50"},"on":{"on":true})",
                  [](const HueResource& r) {
                      EXPECT_FALSE(r.dimming);
                      // The damage ends at dimming; its neighbour in the same resource is still
                      // read.
                      EXPECT_EQ(r.on, HueOn{true});
                  }},
        FieldCase{"IntegerBrightnessIsADouble", R"("dimming":{"brightness":50})",
                  [](const HueResource& r) { EXPECT_EQ(r.dimming, HueDimming{50.0}); }},
        FieldCase{"OwnerWithoutRtypeIsDropped", R"("owner":{"rid":"d1"})",
                  [](const HueResource& r) { EXPECT_FALSE(r.owner); }},
        FieldCase{"NumericNameDropsTheMetadata", R"("metadata":{"name":5,"archetype":"bulb"})",
                  [](const HueResource& r) {
                      EXPECT_FALSE(r.metadata);
                      // The good archetype went with the bad name, and without metadata the name
                      // is made from the type.
                      EXPECT_EQ(r.name(), "Unnamed light");
                  }},
        FieldCase{"NullOptionalsAreAbsent", R"("owner":null,"status":null,"metadata":{"name":null,"archetype":null})",
                  [](const HueResource& r) {
                      EXPECT_FALSE(r.owner);
                      EXPECT_FALSE(r.status);
                      // The object itself was there, so the record is present with both of its
                      // members absent. This differs from the null owner above, which gives no
                      // record.
                      EXPECT_EQ(r.metadata, HueMetadata{});
                  }},
        FieldCase{"BooleanNeverFromANumber", R"("on":{"on":1},"renderer":0)",
                  [](const HueResource& r) {
                      EXPECT_FALSE(r.on);
                      EXPECT_FALSE(r.renderer);
                  }},
        FieldCase{"TextNeverFromANumber", R"("status":1)", [](const HueResource& r) { EXPECT_FALSE(r.status); }},
        FieldCase{"NumberNeverFromAText", R"("color":{"xy":{"x":"0.3","y":0.4}})",
                  [](const HueResource& r) { EXPECT_FALSE(r.color); }},
        FieldCase{"MissingRequiredKeyDropsTheRecord", R"("color":{"xy":{"x":0.3}})",
                  [](const HueResource& r) { EXPECT_FALSE(r.color); }},
        FieldCase{"FractionalIntegerDropsTheRecord", R"("color_temperature":{"mirek":366.5,"mirek_valid":true})",
                  [](const HueResource& r) { EXPECT_FALSE(r.color_temperature); }},
        FieldCase{"IntegerBeyond64BitsDropsTheRecord", R"("gradient":{"points_capable":9223372036854775808})",
                  [](const HueResource& r) { EXPECT_FALSE(r.gradient); }},
        FieldCase{
            "LargeIntegersKeepEveryDigit",
            R"("gradient":{"points_capable":9007199254740993},"color_temperature":{"mirek":-9223372036854775808})",
            [](const HueResource& r) {
                // This is 2^53 + 1, which a double cannot hold; a detour through double would end
                // in 992 instead of 993.
                EXPECT_EQ(r.gradient, HueGradient{Q_INT64_C(9007199254740993)});
                ASSERT_TRUE(r.color_temperature);
                // The lowest 64-bit value still fits, while 9223372036854775808 in the case above
                // is one past the highest and drops its record.
                EXPECT_EQ(r.color_temperature->mirek, std::numeric_limits<qint64>::min());
            }},
        FieldCase{"IntegralNumberWithFractionIsAnInteger", R"("color_temperature":{"mirek":3.0})",
                  [](const HueResource& r) {
                      // A zero fraction is accepted as an integer, unlike 366.5 above. The key
                      // left out stays absent without dropping the record.
                      EXPECT_EQ(r.color_temperature, (HueTemperature{3, std::nullopt}));
                  }},
        FieldCase{"NullInsideARecordIsAbsent", R"("color_temperature":{"mirek":null,"mirek_valid":true})",
                  [](const HueResource& r) {
                      // A null member does not drop the record, so the flag next to it survives.
                      EXPECT_EQ(r.color_temperature, (HueTemperature{std::nullopt, true}));
                  }},
        FieldCase{"EmptyGradientIsStillAGradient", R"("gradient":{})",
                  [](const HueResource& r) { EXPECT_EQ(r.gradient, HueGradient{}); }},
        FieldCase{"OneBadElementDropsTheList", R"("children":[{"rid":"a","rtype":"device"},{"rid":"b"}])",
                  [](const HueResource& r) { EXPECT_FALSE(r.children); }},
        FieldCase{"EmptyListIsKept", R"("services":[])",
                  [](const HueResource& r) { EXPECT_EQ(r.services, QList<HueRef>{}); }},
        FieldCase{"ChannelMemberWithoutRtypeDropsEveryChannel",
                  R"("channels":[{"channel_id":0,"members":[{"service":{"rid":"e1","rtype":"entertainment"}}]},
                                 {"channel_id":1,"members":[{"service":{"rid":"e2"}}]}])",
                  [](const HueResource& r) { EXPECT_FALSE(r.channels); }},
        FieldCase{"PositionNeedsAllThreeCoordinates",
                  R"("channels":[{"channel_id":0,"members":[],"position":{"x":0,"y":0}}])",
                  [](const HueResource& r) { EXPECT_FALSE(r.channels); }},
        FieldCase{
            "ChannelWithoutPositionOrMembersIndex",
            R"("channels":[{"channel_id":2,"members":[{"service":{"rid":"e","rtype":"entertainment"}}]}])",
            [](const HueResource& r) {
                // One channel with one member. The member lacks its index and the channel its
                // position, and both are optional; a position that is given, though, needs x, y
                // and z.
                EXPECT_EQ(r.channels, (QList<HueChannel>{{2, {{HueRef{"e", "entertainment"}, std::nullopt}}, {}}}));
            }},
        FieldCase{"KeysAreCaseSensitive", R"("Owner":{"rid":"d","rtype":"device"},"ON":{"on":true})",
                  [](const HueResource& r) {
                      // A key in another case is treated as unknown, so the field stays absent.
                      EXPECT_FALSE(r.owner);
                      EXPECT_FALSE(r.on);
                  }},
        FieldCase{"WrongKindOfRecordIsDropped", R"("metadata":"Desk","children":{"rid":"a","rtype":"device"})",
                  [](const HueResource& r) {
                      EXPECT_FALSE(r.metadata);
                      EXPECT_FALSE(r.children);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadResource, FailsOnlyForItsIdentity)
{
    // A value that is no object fails at the root, hence the empty path and the trailing space.
    const auto notAnObject = HueResource::fromJson(QJsonValue(3));
    ASSERT_FALSE(notAnObject.ok());
    EXPECT_EQ(HueInventory::describe(notAnObject.error()), "unexpected type at ");

    const auto noType = HueResource::fromJson(QJsonDocument::fromJson(R"({"id":"a"})").object());
    ASSERT_FALSE(noType.ok());
    // The missing key is kept apart from the path, which is empty because the reader does not know
    // where its object sits.
    EXPECT_EQ(noType.error(), (HueReadFailure{HueReadFailure::Kind::missingKey, {}, "type", {}}));
    // The caller supplies the outer path through under(), which goes in front: list, Index 4, then
    // the key type.
    EXPECT_EQ(HueInventory::describe(noType.error().under({"list", "Index 4"})), "missing list.Index 4.type");
}

// The path is joined with dots, and only missingKey appends its key. The kind named other shows
// its message alone, although a path is passed with it.
TEST(Describe, GivesEachKindItsText)
{
    using Kind = HueReadFailure::Kind;
    const QStringList path{"data", "Index 3", "owner"};
    EXPECT_EQ(HueInventory::describe({Kind::unexpectedType, path, {}, {}}), "unexpected type at data.Index 3.owner");
    EXPECT_EQ(HueInventory::describe({Kind::null, path, {}, {}}), "null at data.Index 3.owner");
    EXPECT_EQ(HueInventory::describe({Kind::missingKey, path, "rid", {}}), "missing data.Index 3.owner.rid");
    EXPECT_EQ(HueInventory::describe({Kind::corruptData, path, {}, {}}), "corrupt data at data.Index 3.owner");
    EXPECT_EQ(HueInventory::describe({Kind::other, path, {}, "The Bridge went away."}), "The Bridge went away.");
}

TEST(DisplayName, FallsBackToTheType)
{
    // Underscores in the type become spaces in the fallback name.
    HueResource area;
    area.type = "entertainment_configuration";
    EXPECT_EQ(area.name(), "Unnamed entertainment configuration");
    // Metadata without a name still falls back, but the empty name below counts as a name and is
    // returned as it is.
    area.metadata = HueMetadata{std::nullopt, "bulb"};
    EXPECT_EQ(area.name(), "Unnamed entertainment configuration");
    area.metadata = HueMetadata{"", std::nullopt};
    EXPECT_EQ(area.name(), "");
    area.metadata = HueMetadata{"TV", std::nullopt};
    EXPECT_EQ(area.name(), "TV");
}
