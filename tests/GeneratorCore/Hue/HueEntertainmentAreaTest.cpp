/*
 * Checks the JSON body that creationBody builds for a new Hue entertainment area. Members are
 * spread evenly over a circle of radius 0.8 that starts at angle 0, a gradient member gets two
 * positions instead of one, at most ten members are kept, and the name is cut to 32 characters.
 * Small helpers parse the expected JSON and pull the locations or the name out of the body, so a
 * test can compare just the part it is about.
 */
#include "GeneratorCore/Hue/HueEntertainmentArea.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

using HueEntertainmentArea::creationBody;
using HueEntertainmentArea::Member;

namespace {

// Text that doesn't parse gives an empty object without an error, so a typo in expected JSON shows
// up as a mismatch.
QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

QList<Member> plainMembers(int count)
{
    QList<Member> members;
    for (int i = 0; i < count; ++i)
        members.append({QStringLiteral("service-%1").arg(i), QStringLiteral("light-%1").arg(i), false});
    return members;
}

const QJsonArray locations(const QJsonObject& body)
{
    return body["locations"]["service_locations"].toArray();
}

QString name(const QJsonObject& body)
{
    return body["metadata"]["name"].toString();
}

} // namespace

TEST(HueEntertainmentArea, ThreePlainMembersOnTheCircle)
{
    // Three members sit 120 degrees apart: 0.8 * cos(120°) is -0.4 and 0.8 * sin(120°) is 0.693,
    // written as 0.69. The rounding to two decimals is what makes an exact comparison possible.
    const QList<Member> members{{"s1", "l1", false}, {"s2", "l2", false}, {"s3", "l3", false}};
    EXPECT_EQ(creationBody(QStringLiteral("Living room"), members), parsed(R"({
        "type": "entertainment_configuration",
        "metadata": {"name": "Living room"},
        "configuration_type": "3dspace",
        "locations": {"service_locations": [
            {"service": {"rid": "s1", "rtype": "entertainment"}, "positions": [{"x": 0.8, "y": 0, "z": 0}]},
            {"service": {"rid": "s2", "rtype": "entertainment"}, "positions": [{"x": -0.4, "y": 0.69, "z": 0}]},
            {"service": {"rid": "s3", "rtype": "entertainment"}, "positions": [{"x": -0.4, "y": -0.69, "z": 0}]}
        ]}
    })"));
}

TEST(HueEntertainmentArea, GradientMemberGetsTwoPositionsEitherSideOfItsPlace)
{
    // Both points stay on the circle, since the root of 0.79² + 0.12² is about 0.8. They lie some
    // 8.6 degrees before and after the member's own angle, the one before coming first.
    const QList<Member> alone{{"strip", "l", true}};
    EXPECT_EQ(locations(creationBody(QStringLiteral("Strip"), alone)), parsed(R"({"l": [
        {"service": {"rid": "strip", "rtype": "entertainment"},
         "positions": [{"x": 0.79, "y": -0.12, "z": 0}, {"x": 0.79, "y": 0.12, "z": 0}]}
    ]})")["l"]
                                                                           .toArray());

    // Beside a plain lamp, the strip keeps its own place and the plain lamp its single position.
    const QList<Member> mixed{{"bulb", "l1", false}, {"strip", "l2", true}};
    const QJsonArray both = locations(creationBody(QStringLiteral("Mixed"), mixed));
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0]["positions"].toArray(), parsed(R"({"p": [{"x": 0.8, "y": 0, "z": 0}]})")["p"].toArray());
    // As the second of two, the strip sits at 180 degrees. The point before it, near 171 degrees,
    // has the positive y, so the signs come in the opposite order to the strip on its own.
    EXPECT_EQ(both[1]["positions"].toArray(),
              parsed(R"({"p": [{"x": -0.79, "y": 0.12, "z": 0}, {"x": -0.79, "y": -0.12, "z": 0}]})")["p"].toArray());
}

TEST(HueEntertainmentArea, TwelveMembersGiveTheFirstTenAtThirtySixDegreeSteps)
{
    // The step follows from the ten members kept, not the twelve given: 360 / 10 is 36, where 360
    // / 12 would be 30.
    const QJsonArray kept = locations(creationBody(QStringLiteral("Big"), plainMembers(12)));
    ASSERT_EQ(kept.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i]["service"]["rid"].toString(), QStringLiteral("service-%1").arg(i));
        const double angle = i * 36.0 * std::numbers::pi / 180;
        const QJsonObject position = kept[i]["positions"][0].toObject();
        // Rounding to two decimals moves a coordinate by at most 0.005.
        EXPECT_NEAR(position["x"].toDouble(), 0.8 * std::cos(angle), 0.005);
        EXPECT_NEAR(position["y"].toDouble(), 0.8 * std::sin(angle), 0.005);
    }
    EXPECT_EQ(kept[1]["positions"][0].toObject(), parsed(R"({"x": 0.65, "y": 0.47, "z": 0})"));
}

TEST(HueEntertainmentArea, NoMembersGiveAnEmptyLocationList)
{
    const QJsonObject body = creationBody(QStringLiteral("Empty"), {});
    // QJsonObject returns its keys sorted, whatever the order of insertion.
    EXPECT_EQ(body.keys(), (QStringList{"configuration_type", "locations", "metadata", "type"}));
    // locations() turns a missing key into an empty array as well, so the check for emptiness
    // alone wouldn't prove that the list is there.
    EXPECT_TRUE(body["locations"]["service_locations"].isArray());
    EXPECT_TRUE(locations(body).isEmpty());
}

struct NameCase {
    std::string name;
    QString given;
    QString sent;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class HueEntertainmentAreaName : public testing::TestWithParam<NameCase> {};

TEST_P(HueEntertainmentAreaName, KeepsTheFirstThirtyTwoCharacters)
{
    EXPECT_EQ(name(creationBody(GetParam().given, {})), GetParam().sent);
}

const QString emoji = QStringLiteral("\U0001F6B2");                                  // one character, two UTF-16 units
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character, eight units
const QString accented = QStringLiteral("e\u0301");                                  // e and a combining acute accent

// The limit counts characters as a reader sees them, not UTF-16 units: 32 of family take 256 units
// and still fit. In the forty-letter case, b to j replace the last nine letters, which makes b the
// 32nd character and the last one kept.
const NameCase nameCases[] = {
    {"Short", QStringLiteral("Desk"), QStringLiteral("Desk")},
    {"Empty", QString(), QString()},
    {"FortyLettersCutToThirtyTwo", QString(40, u'a').replace(31, 9, QStringLiteral("bcdefghij")),
     QString(31, u'a') + u'b'},
    {"ExactlyThirtyTwoLetters", QString(32, u'x'), QString(32, u'x')},
    {"ThirtyTwoEmojiStayWhole", emoji.repeated(32), emoji.repeated(32)},
    {"ThirtyThreeEmojiLoseTheLast", emoji.repeated(33), emoji.repeated(32)},
    {"JoinedEmojiCountOnce", family.repeated(33), family.repeated(32)},
    {"AccentsStayWithTheirLetters", accented.repeated(40), accented.repeated(32)},
};

INSTANTIATE_TEST_SUITE_P(Names, HueEntertainmentAreaName, testing::ValuesIn(nameCases),
                         [](const auto& info) { return info.param.name; });
