/*
 * Checks how a lamp's state is captured, stored, shown and restored through LightSnapshot.
 * fromLight reduces a light resource to id, on state, brightness in percent and either a colour
 * point or a mirek value. toJson and fromJson carry that through stored bytes, restoration turns
 * it into the body that sets the lamp back, and rgb gives the colour for a stream channel.
 * Optional fields stay absent on all these paths instead of turning into zero or null, and stored
 * JSON with one field of a wrong type is refused as a whole.
 */
#include "GeneratorCore/Hue/LightSnapshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>
#include <ostream>
#include <string>

namespace {

// Malformed text gives an empty object here and raises no error, so a mistyped literal shows up
// only as a failed comparison. The order of keys in the literal does not matter.
QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Sets only the id and type, so that each capture case adds just the parts of the state it is
// about.
HueResource lamp()
{
    HueResource light;
    light.id = QStringLiteral("7f1e2d3c-0000-4000-8000-000000000001");
    light.type = QStringLiteral("light");
    return light;
}

} // namespace

struct CaptureCase {
    std::string name;
    HueResource light;
    LightSnapshot expected;
};

void PrintTo(const CaptureCase& c, std::ostream* os)
{
    *os << c.name;
}

class LightSnapshotCapture : public testing::TestWithParam<CaptureCase> {};

TEST_P(LightSnapshotCapture, TakesTheLampsState)
{
    EXPECT_EQ(LightSnapshot::fromLight(GetParam().light), GetParam().expected);
}

// Each entry is a lambda called on the spot, which lets a resource be filled in step by step
// inside the array's initialiser. Together they fix the choice between the modes: the mirek is
// kept only when it is present and its flag is true; otherwise the colour point is kept if the
// lamp has one.
const CaptureCase captureCases[] = {
    [] {
        HueResource light = lamp();
        light.on = HueOn{true};
        light.dimming = HueDimming{62.5};
        light.color = HueColor{{0.4573, 0.41}};
        light.color_temperature = HueTemperature{366, false};
        return CaptureCase{"ColourModeKeepsTheColourPoint", light, {light.id, true, 62.5, HueXY{0.4573, 0.41}, {}}};
    }(),
    [] {
        HueResource light = lamp();
        light.on = HueOn{true};
        light.color = HueColor{{0.4573, 0.41}};
        // The lamp reports both, but the true flag makes 366 the state to keep and the colour
        // point is dropped.
        light.color_temperature = HueTemperature{366, true};
        return CaptureCase{"TemperatureModeKeepsTheMirekOnly", light, {light.id, true, {}, {}, 366}};
    }(),
    [] {
        HueResource light = lamp();
        light.on = HueOn{false};
        light.color = HueColor{{0.3, 0.3}};
        // The flag is true with no value behind it, so following the flag alone would lose the
        // colour.
        light.color_temperature = HueTemperature{{}, true};
        return CaptureCase{
            "ValidFlagWithoutMirekFallsBackToTheColour", light, {light.id, false, {}, HueXY{0.3, 0.3}, {}}};
    }(),
    [] {
        HueResource light = lamp();
        light.on = HueOn{true};
        light.color = HueColor{{0.3, 0.3}};
        // An absent flag counts as false, even though a mirek value is there.
        light.color_temperature = HueTemperature{153, {}};
        return CaptureCase{"MirekWithoutValidFlagIsNotTheColour", light, {light.id, true, {}, HueXY{0.3, 0.3}, {}}};
    }(),
    [] {
        HueResource light = lamp();
        light.on = HueOn{true};
        light.dimming = HueDimming{40};
        // With the flag false and no colour to fall back on, the snapshot holds neither; 366 must
        // not be stored as if it were in force.
        light.color_temperature = HueTemperature{366, false};
        return CaptureCase{"WhiteLampWithoutValidTemperatureHasNeither", light, {light.id, true, 40.0, {}, {}}};
    }(),
    [] {
        HueResource light = lamp();
        return CaptureCase{"NoOnObjectCountsAsOff", light, {light.id, false, {}, {}, {}}};
    }(),
};

INSTANTIATE_TEST_SUITE_P(Lights, LightSnapshotCapture, testing::ValuesIn(captureCases),
                         [](const auto& info) { return info.param.name; });

TEST(LightSnapshot, RestorationBodies)
{
    // The fields are id, on, brightness, colour point and mirek, in that order. The id does not
    // appear in the restoration body.
    const LightSnapshot colour{"a", true, 62.5, HueXY{0.4573, 0.41}, {}};
    EXPECT_EQ(colour.restoration(), parsed(R"({"on": {"on": true}, "dimming": {"brightness": 62.5},
                                               "color": {"xy": {"x": 0.4573, "y": 0.41}}})"));

    // A brightness of 0.0 is present and must be sent as 0; only an absent one is left out.
    const LightSnapshot temperature{"b", false, 0.0, {}, 366};
    EXPECT_EQ(temperature.restoration(),
              parsed(R"({"on": {"on": false}, "dimming": {"brightness": 0}, "color_temperature": {"mirek": 366}})"));

    // Should a stored snapshot hold both, the colour temperature wins, as at capture.
    const LightSnapshot both{"c", true, {}, HueXY{0.3, 0.3}, 250};
    EXPECT_EQ(both.restoration(), parsed(R"({"on": {"on": true}, "color_temperature": {"mirek": 250}})"));

    const LightSnapshot dimmable{"d", true, 40.0, {}, {}};
    EXPECT_EQ(dimmable.restoration(), parsed(R"({"on": {"on": true}, "dimming": {"brightness": 40}})"));

    const LightSnapshot plain{"e", false, {}, {}, {}};
    EXPECT_EQ(plain.restoration(), parsed(R"({"on": {"on": false}})"));
}

TEST(LightSnapshot, ChannelColour)
{
    // Off is black whatever was captured.
    EXPECT_EQ((LightSnapshot{"a", false, 100.0, HueXY{0.3127, 0.3290}, {}}.rgb()), RGB::black);
    EXPECT_EQ((LightSnapshot{"a", false, {}, {}, 366}.rgb()), RGB::black);

    // With neither colour nor mirek the lamp counts as warm: {1.0, 0.72, 0.39} at 50 percent is
    // {0.5, 0.36, 0.195}.
    const RGB halfWarm = LightSnapshot{"a", true, 50.0, {}, {}}.rgb();
    EXPECT_DOUBLE_EQ(halfWarm.r, 0.5);
    EXPECT_DOUBLE_EQ(halfWarm.g, 0.36);
    EXPECT_DOUBLE_EQ(halfWarm.b, 0.195);
    // A mirek value gives the same warm colour, whatever its number; only the brightness scales
    // it.
    EXPECT_EQ((LightSnapshot{"a", true, 50.0, {}, 366}.rgb()), RGB::warm.scaled(0.5));
    // An absent brightness counts as full, not as zero.
    EXPECT_EQ((LightSnapshot{"a", true, {}, {}, {}}.rgb()), RGB::warm);

    // Brightness is held in percent while RGB::from takes a fraction, so 25.0 becomes 0.25.
    EXPECT_EQ((LightSnapshot{"a", true, 25.0, HueXY{0.3127, 0.3290}, {}}.rgb()), RGB::from({0.3127, 0.3290}, 0.25));
    EXPECT_EQ((LightSnapshot{"a", true, {}, HueXY{0.675, 0.322}, {}}.rgb()), RGB::from({0.675, 0.322}, 1));
}

TEST(LightSnapshot, DamagedBrightnessStillGivesASendableColour)
{
    // 500 percent is capped at full and -20 is raised to zero. In the last case 1e300 / 1e-300
    // overflows, so the colour point is unusable and warm takes its place.
    EXPECT_EQ((LightSnapshot{"a", true, 500.0, {}, {}}.rgb()), RGB::warm);
    EXPECT_EQ((LightSnapshot{"a", true, -20.0, {}, {}}.rgb()), RGB::black);
    EXPECT_EQ((LightSnapshot{"a", true, std::numeric_limits<double>::max(), HueXY{1e300, 1e-300}, {}}.rgb()),
              RGB::warm);
}

TEST(LightSnapshot, JsonRoundTripThroughTheStoredBytes)
{
    // The largest qint64 has more digits than a double can hold, so it survives only if the mirek
    // stays an integer all the way. The quoted, non-ASCII id tests escaping and UTF-8.
    const LightSnapshot snapshots[] = {
        {"colour", true, 62.5, HueXY{0.4573, 0.41}, {}},
        {"temperature", false, 0.0, {}, 366},
        {"bare", false, {}, {}, {}},
        {"largeMirek", true, 1.0, {}, std::numeric_limits<qint64>::max()},
        {QStringLiteral("Ünïcode \"quoted\""), true, 100.0, HueXY{0.1234567890123, 0.0}, {}},
    };
    for (const LightSnapshot& snapshot : snapshots) {
        SCOPED_TRACE(snapshot.id.toStdString());
        // Goes through real text instead of handing the object straight back, so that number
        // formatting and parsing are covered too.
        const QByteArray bytes = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact);
        EXPECT_EQ(LightSnapshot::fromJson(QJsonDocument::fromJson(bytes).object()), snapshot);
    }
}

TEST(LightSnapshot, AbsentFieldsAreLeftOutNotWrittenAsNull)
{
    EXPECT_EQ((LightSnapshot{"a", false, {}, {}, {}}.toJson()), parsed(R"({"id": "a", "on": false})"));
    // The stored form is flat, with brightness and xy directly in the object, unlike the nested
    // body that restoration builds.
    EXPECT_EQ((LightSnapshot{"a", true, 20.0, HueXY{0.5, 0.25}, {}}.toJson()),
              parsed(R"({"id": "a", "on": true, "brightness": 20, "xy": {"x": 0.5, "y": 0.25}})"));
    EXPECT_EQ((LightSnapshot{"a", true, {}, {}, 153}.toJson()), parsed(R"({"id": "a", "on": true, "mirek": 153})"));
}

TEST(LightSnapshot, NullCountsAsAbsentAndOtherKeysAreIgnored)
{
    // The malformed "color" and the numeric "name" do no harm because those keys are not read; a
    // wrong type counts only under a key the snapshot uses.
    EXPECT_EQ(LightSnapshot::fromJson(parsed(R"({"id": "a", "on": true, "brightness": null, "xy": null,
                                                 "mirek": null, "name": 7, "color": {"xy": 1}})")),
              (LightSnapshot{"a", true, {}, {}, {}}));
    // Coordinates are not checked for range on reading: 1 and 2 are kept as they are, and rgb has
    // to cope with them. Unknown keys inside xy are ignored too.
    EXPECT_EQ(LightSnapshot::fromJson(parsed(R"({"on": false, "id": "", "xy": {"x": 1, "y": 2, "z": "no"}})")),
              (LightSnapshot{"", false, {}, HueXY{1, 2}, {}}));
}

struct UnreadableCase {
    std::string name;
    const char* json;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class LightSnapshotUnreadable : public testing::TestWithParam<UnreadableCase> {};

// A bad optional field is not simply dropped: "brightness": "50" next to a good id and on state
// still gives no snapshot.
TEST_P(LightSnapshotUnreadable, FailsAsAWhole)
{
    const QJsonDocument document = QJsonDocument::fromJson(GetParam().json);
    // Broken JSON would become an empty object and be refused for its missing id, which would let
    // the case pass for the wrong reason.
    ASSERT_FALSE(document.isNull()) << "the fixture itself must be JSON";
    // Keeps a top-level list as a list, so that the NotAnObject case really hands fromJson
    // something other than an object.
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    EXPECT_EQ(LightSnapshot::fromJson(value), std::nullopt);
}

// Null is refused for id and on, which are required, though it counts as absent for the optional
// fields. 1e19 is a whole number but exceeds the signed 64-bit limit of about 9.22e18.
const UnreadableCase unreadableCases[] = {
    {"NotAnObject", R"([{"id": "a", "on": true}])"},
    {"MissingId", R"({"on": true})"},
    {"NullId", R"({"id": null, "on": true})"},
    {"NumericId", R"({"id": 5, "on": true})"},
    {"MissingOn", R"({"id": "a"})"},
    {"NullOn", R"({"id": "a", "on": null})"},
    {"OnAsNumber", R"({"id": "a", "on": 1})"},
    {"OnAsText", R"({"id": "a", "on": "true"})"},
    {"BrightnessAsText", R"({"id": "a", "on": true, "brightness": "50"})"},
    {"BrightnessAsBoolean", R"({"id": "a", "on": true, "brightness": true})"},
    {"XYAsList", R"({"id": "a", "on": true, "xy": [0.3, 0.3]})"},
    {"XYWithoutY", R"({"id": "a", "on": true, "xy": {"x": 0.3}})"},
    {"XYWithNullX", R"({"id": "a", "on": true, "xy": {"x": null, "y": 0.3}})"},
    {"XYWithTextX", R"({"id": "a", "on": true, "xy": {"x": "0.3", "y": 0.3}})"},
    {"MirekWithFraction", R"({"id": "a", "on": true, "mirek": 366.5})"},
    {"MirekAsText", R"({"id": "a", "on": true, "mirek": "366"})"},
    {"MirekBeyondSixtyFourBits", R"({"id": "a", "on": true, "mirek": 1e19})"},
};

INSTANTIATE_TEST_SUITE_P(Snapshots, LightSnapshotUnreadable, testing::ValuesIn(unreadableCases),
                         [](const auto& info) { return info.param.name; });
