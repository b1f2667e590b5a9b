/*
 * Checks the JSON form of the record used to put lamps back after a session, and the rule for
 * whose stream it may stop. Writing is checked by reading back and, once, against the exact text.
 * Reading is all or nothing: the table feeds hand-made JSON and expects either a whole record or
 * an error with a text, never a record with the bad lamp dropped. Ids are held to the form of
 * resource ids and lamp values to fixed ranges, both ends included. The ownership table works on
 * the record alone, without JSON.
 */
#include "App/RecoveryRecord.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>
#include <string>

namespace {

// Strings further down are built from these while the program starts. Within one file such
// constants are set up from top to bottom, so these must stay above their users.
const QString area = QStringLiteral("a18a17d0-1d79-432d-84a9-5c531b1187bd");
const QString lampA = QStringLiteral("7f1e2d3c-0000-4000-8000-000000000001");
const QString lampB = QStringLiteral("7f1e2d3c-0000-4000-8000-000000000002");

// The two lamps fill different optional fields, so a round trip covers every one: the first has
// brightness and a colour point, the second only a mirek value and is off.
RecoveryRecord sample()
{
    RecoveryRecord record;
    record.bridgeID = QStringLiteral("001788fffe4a5b6c");
    record.areaID = area;
    record.ownerID = QStringLiteral("3c0e9a42-7d11-4b8e-9f6a-2f4b1c0d9e77");
    record.lights = {
        LightSnapshot{lampA, true, 62.5, HueXY{0.4573, 0.41}, {}},
        LightSnapshot{lampB, false, {}, {}, 366},
    };
    return record;
}

} // namespace

TEST(RecoveryRecordJson, RoundTripsEveryField)
{
    const RecoveryRecord record = sample();
    const Result<RecoveryRecord> read = RecoveryRecord::fromJson(record.toJson());
    ASSERT_TRUE(read) << read.error().description().toStdString();
    EXPECT_EQ(*read, record);
}

TEST(RecoveryRecordJson, WritesCompactJsonInFieldOrder)
{
    RecoveryRecord record = sample();
    // With brightness, colour and mirek unset, the lamp must come out as id and on only: an unset
    // value leaves its key out and is not written as null.
    record.lights = {LightSnapshot{lampA, true, {}, {}, {}}};
    EXPECT_EQ(record.toJson().toStdString(),
              "{\"bridgeID\":\"001788fffe4a5b6c\",\"areaID\":\"" + area.toStdString() +
                  "\",\"ownerID\":\"3c0e9a42-7d11-4b8e-9f6a-2f4b1c0d9e77\",\"lights\":[{\"id\":\"" +
                  lampA.toStdString() + "\",\"on\":true}]}");
}

TEST(RecoveryRecordJson, AnAbsentOwnerLeavesTheKeyOutAndReadsBackAbsent)
{
    RecoveryRecord record = sample();
    record.ownerID.reset();
    record.lights.clear();
    const QByteArray json = record.toJson();
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_FALSE(object.contains(QLatin1String("ownerID")));
    // A missing key would give an undefined value, which differs from an empty array. So the list
    // must be written even when it has no lamps; the reader refuses a record without it.
    EXPECT_EQ(object.value(QLatin1String("lights")), QJsonArray());

    const Result<RecoveryRecord> read = RecoveryRecord::fromJson(json);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ownerID, std::nullopt);
    EXPECT_TRUE(read->lights.isEmpty());
}

TEST(RecoveryRecordJson, TextsNeedingEscapesSurviveTheHandWrittenObject)
{
    RecoveryRecord record = sample();
    // A quote, a backslash, a non-ASCII letter and a line break each break the output or change
    // the text if written unescaped or in the wrong encoding. The bridge ID is free text here,
    // unlike the area and lamp ids.
    record.bridgeID = QStringLiteral("quote\" back\\slash \u00e9 \n");
    record.ownerID = QStringLiteral("\u2028");
    const Result<RecoveryRecord> read = RecoveryRecord::fromJson(record.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, record);
}

// A JSON text and whether a record must come out of it.
struct ReadCase {
    std::string name;
    std::string json;
    bool readable;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecoveryRecordRead : public testing::TestWithParam<ReadCase> {};

TEST_P(RecoveryRecordRead, ReadsOrRefusesTheWholeRecord)
{
    const Result<RecoveryRecord> read = RecoveryRecord::fromJson(QByteArray::fromStdString(GetParam().json));
    // The reader's own error text is added to a failure, which tells a wrong refusal from one for
    // the wrong reason.
    EXPECT_EQ(read.ok(), GetParam().readable)
        << (read.ok() ? std::string("read") : read.error().description().toStdString());
    if (!read.ok()) {
        // Each refusal must say something, since the text is what a caller can show.
        EXPECT_FALSE(read.error().description().isEmpty());
    }
}

// A record that reads, with one piece replaced.
std::string recordWith(const std::string& areaJson, const std::string& lightsJson, const std::string& extra = "")
{
    // Both pieces go in as raw JSON, so a text needs its own quotes. `extra` follows the lights
    // directly and has to start with a comma.
    return "{\"bridgeID\":\"001788fffe4a5b6c\",\"areaID\":" + areaJson + ",\"lights\":" + lightsJson + extra + "}";
}

// Already quoted, ready to stand as a JSON value.
const std::string goodArea = "\"" + area.toStdString() + "\"";

// One lamp's snapshot object with `fields` added after its id and on.
std::string lamp(const std::string& fields)
{
    // `fields` must be empty or start with a comma, as in ,"mirek":153.
    return "{\"id\":\"" + lampA.toStdString() + "\",\"on\":true" + fields + "}";
}
// The null brightness is deliberate: a null optional value has to read as absent, in each case
// that uses this list.
const std::string goodLights = "[{\"id\":\"" + lampA.toStdString() + "\",\"on\":false,\"brightness\":null}]";

// The accepted ranges are 0 to 100 for brightness, 153 to 500 for mirek and 0 to 1 for x and y.
// Each end is accepted in one record, and values just outside are refused one by one: 100.5, -1,
// 152, 501, 1.01, -0.1. LampIdIsAPath cuts the closing bracket off the good list and appends a
// second lamp, so the bad id sits behind a valid one and a check of the first lamp alone would
// miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryRecordRead,
    testing::Values(
        ReadCase{"Plain", recordWith(goodArea, goodLights), true},
        ReadCase{"NullOwnerIsAbsent", recordWith(goodArea, goodLights, ",\"ownerID\":null"), true},
        ReadCase{"OtherKeysAreIgnored", recordWith(goodArea, goodLights, ",\"version\":7,\"note\":[1]"), true},
        ReadCase{"KeyOrderDoesNotMatter",
                 "{\"lights\":[],\"areaID\":" + goodArea + ",\"ownerID\":\"x\",\"bridgeID\":\"b\"}", true},
        ReadCase{"UpperCaseIdsAreResourceIds", recordWith("\"A18A17D0-1D79-432D-84A9-5C531B1187BD\"", "[]"), true},
        ReadCase{"NotJson", "{\"bridgeID\":", false}, ReadCase{"Empty", "", false},
        ReadCase{"NotAnObject", "[" + recordWith(goodArea, goodLights) + "]", false},
        ReadCase{"NoLights", "{\"bridgeID\":\"b\",\"areaID\":" + goodArea + "}", false},
        ReadCase{"NullLights", recordWith(goodArea, "null"), false},
        ReadCase{"LightsNotAList", recordWith(goodArea, "{}"), false},
        ReadCase{"NoBridgeID", "{\"areaID\":" + goodArea + ",\"lights\":[]}", false},
        ReadCase{"BridgeIDNotAText", "{\"bridgeID\":17,\"areaID\":" + goodArea + ",\"lights\":[]}", false},
        ReadCase{"OwnerNotAText", recordWith(goodArea, goodLights, ",\"ownerID\":42"), false},
        ReadCase{"SnapshotWithoutOn", recordWith(goodArea, "[{\"id\":\"" + lampA.toStdString() + "\"}]"), false},
        ReadCase{"SnapshotNotAnObject", recordWith(goodArea, "[\"" + lampA.toStdString() + "\"]"), false},
        ReadCase{"AreaIdIsAPath", recordWith("\"../../lights/x\"", goodLights), false},
        ReadCase{"AreaIdEmpty", recordWith("\"\"", goodLights), false},
        ReadCase{"AreaIdWithQuery", recordWith("\"" + area.toStdString() + "?x=1\"", goodLights), false},
        ReadCase{"LampIdIsAPath",
                 recordWith(goodArea, goodLights.substr(0, goodLights.size() - 1) +
                                          ",{\"id\":\"lamp-0/../../config\",\"on\":true}]"),
                 false},
        ReadCase{"LampIdWithSpace", recordWith(goodArea, "[{\"id\":\" " + lampA.toStdString() + "\",\"on\":true}]"),
                 false},
        // Values the Bridge takes, to their ends, and values it refuses: a lamp that could never be put back.
        ReadCase{"EdgesOfWhatTheBridgeTakes",
                 recordWith(goodArea, "[" + lamp(",\"brightness\":0,\"xy\":{\"x\":0,\"y\":1}") + "," +
                                          lamp(",\"brightness\":100,\"mirek\":153") + "," + lamp(",\"mirek\":500") +
                                          "]"),
                 true},
        ReadCase{"BrightnessAbove100", recordWith(goodArea, "[" + lamp(",\"brightness\":100.5") + "]"), false},
        ReadCase{"NegativeBrightness", recordWith(goodArea, "[" + lamp(",\"brightness\":-1") + "]"), false},
        ReadCase{"MirekBelow153", recordWith(goodArea, "[" + lamp(",\"mirek\":152") + "]"), false},
        ReadCase{"MirekAbove500", recordWith(goodArea, "[" + lamp(",\"mirek\":501") + "]"), false},
        ReadCase{"XAbove1", recordWith(goodArea, "[" + lamp(",\"xy\":{\"x\":1.01,\"y\":0.3}") + "]"), false},
        ReadCase{"NegativeY", recordWith(goodArea, "[" + lamp(",\"xy\":{\"x\":0.3,\"y\":-0.1}") + "]"), false},
        ReadCase{"OneBadLampSpoilsTheRecord",
                 recordWith(goodArea, "[" + lamp("") + "," + lamp(",\"brightness\":250") + "]"), false}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The owner kept in the record, the owner now streaming, and whether the record may stop that
// stream.
struct OwnerCase {
    std::string name;
    std::optional<QString> recorded;
    std::optional<QString> active;
    bool mayStop;
};

void PrintTo(const OwnerCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecoveryRecordOwner : public testing::TestWithParam<OwnerCase> {};

TEST_P(RecoveryRecordOwner, StopsOnlyItsOwnStream)
{
    RecoveryRecord record = sample();
    // Only the owner matters here; the rest of the sample stays as it is.
    record.ownerID = GetParam().recorded;
    EXPECT_EQ(record.mayStop(GetParam().active), GetParam().mayStop);
}

// Both owners must be present, not empty and equal apart from letter case. The empty and absent
// pairs are equal to each other and must still give false: two unknown owners say nothing about
// whose stream it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryRecordOwner,
    testing::Values(OwnerCase{"SameOwner", QStringLiteral("3c0e9a42-7d11"), QStringLiteral("3c0e9a42-7d11"), true},
                    OwnerCase{"DiffersOnlyInCase", QStringLiteral("3c0e9a42-7D11"), QStringLiteral("3C0E9A42-7d11"),
                              true},
                    OwnerCase{"AnotherOwner", QStringLiteral("3c0e9a42-7d11"), QStringLiteral("3c0e9a42-7d12"), false},
                    OwnerCase{"NoActiveOwner", QStringLiteral("3c0e9a42-7d11"), std::nullopt, false},
                    OwnerCase{"EmptyActiveOwner", QStringLiteral("3c0e9a42-7d11"), QString(), false},
                    OwnerCase{"NoRecordedOwner", std::nullopt, QStringLiteral("3c0e9a42-7d11"), false},
                    OwnerCase{"BothEmpty", QString(), QString(), false},
                    OwnerCase{"BothAbsent", std::nullopt, std::nullopt, false}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });
