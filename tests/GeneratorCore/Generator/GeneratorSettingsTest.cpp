/*
 * Checks three sides of the generator settings: which values count as valid, how they are written
 * to JSON and how JSON is read back. The validity table runs twice, once against isValid() and
 * once against ValidGeneratorSettings::from(), so the two must agree row by row. A table row holds
 * a small Change function that is applied to default settings, which keeps the row down to what it
 * is about. Reading has a table of accepted documents, compared as whole settings objects, and a
 * table of refused ones, which must give no settings and a reason that points at the culprit.
 */
#include "GeneratorCore/Generator/GeneratorSettings.h"
#include "GeneratorCore/Generator/ValidGeneratorSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so settings holding it could not pass the equality check in
// CheckedSettingsExistExactlyForValidOnes. The cases that use it are invalid and don't get that
// far.
const double notANumber = std::nan("");

using Change = std::function<void(GeneratorSettings&)>;

// One row of the validity table: change is applied to default settings, and valid is what both
// parameterised tests then expect. The name also becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct ValidityCase {
    const char* name;
    Change change;
    bool valid;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the
    // struct's raw bytes.
    friend void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }
};

class GeneratorSettingsValidity : public testing::TestWithParam<ValidityCase> {};

} // namespace

TEST(GeneratorSettings, DefaultsAreValid)
{
    const GeneratorSettings settings;
    EXPECT_EQ(settings.mode, GeneratorMode::free);
    EXPECT_EQ(settings.fullWatts, 200);
    // The validity table leans on this default band of 120 to 180: LowerAboveUpper sets lowerWatts
    // alone to 190 and relies on upperWatts staying at 180.
    EXPECT_EQ(settings.lowerWatts, 120);
    EXPECT_EQ(settings.upperWatts, 180);
    EXPECT_EQ(settings.duration, 60);
    EXPECT_EQ(settings.overloadGrace, 1.5);
    EXPECT_EQ(settings.smoothing, 0.25);
    EXPECT_EQ(settings.sputter, 0.3);
    EXPECT_FALSE(settings.roadFeel);
    EXPECT_FALSE(settings.gentleEffects);
    EXPECT_EQ(settings.roadFeelStrength, 0.7);
    EXPECT_EQ(GeneratorSettings::currentVersion, 3);
    EXPECT_TRUE(settings.isValid());
}

TEST_P(GeneratorSettingsValidity, FollowsTheRule)
{
    GeneratorSettings settings;
    GetParam().change(settings);
    EXPECT_EQ(settings.isValid(), GetParam().valid);
}

TEST_P(GeneratorSettingsValidity, CheckedSettingsExistExactlyForValidOnes)
{
    GeneratorSettings settings;
    GetParam().change(settings);
    const std::optional<ValidGeneratorSettings> checked = ValidGeneratorSettings::from(settings);
    ASSERT_EQ(checked.has_value(), GetParam().valid);
    // Invalid rows have nothing more to compare. For valid ones the wrapper must hold the settings
    // unchanged, not clamped or rounded.
    if (checked) {
        EXPECT_EQ(checked->settings(), settings);
    }
}

// Taken together, the rows mark the limits. Full watts, lower watts and duration are refused at 0,
// and lower watts must be strictly below upper watts, so 150 and 150 fail. Grace and smoothing are
// accepted at 0 but refused below it. Infinity and NaN are refused even where no upper limit
// applies, as with an infinite duration.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorSettingsValidity,
    testing::Values(ValidityCase{"FullWattsNaN", [](auto& s) { s.fullWatts = notANumber; }, false},
                    ValidityCase{"FullWattsInfinite", [](auto& s) { s.fullWatts = inf; }, false},
                    ValidityCase{"UpperWattsInfinite", [](auto& s) { s.upperWatts = inf; }, false},
                    ValidityCase{"DurationInfinite", [](auto& s) { s.duration = inf; }, false},
                    ValidityCase{"SmoothingInfinite", [](auto& s) { s.smoothing = inf; }, false},
                    ValidityCase{"GraceInfinite", [](auto& s) { s.overloadGrace = inf; }, false},
                    ValidityCase{"StrengthNaN", [](auto& s) { s.roadFeelStrength = notANumber; }, false},
                    ValidityCase{"FullWattsZero", [](auto& s) { s.fullWatts = 0; }, false},
                    ValidityCase{"LowerWattsZero", [](auto& s) { s.lowerWatts = 0; }, false},
                    ValidityCase{"LowerEqualsUpper", [](auto& s) { s.lowerWatts = s.upperWatts = 150; }, false},
                    ValidityCase{"LowerAboveUpper", [](auto& s) { s.lowerWatts = 190; }, false},
                    ValidityCase{"DurationZero", [](auto& s) { s.duration = 0; }, false},
                    ValidityCase{"GraceNegative", [](auto& s) { s.overloadGrace = -0.1; }, false},
                    ValidityCase{"GraceZero", [](auto& s) { s.overloadGrace = 0; }, true},
                    ValidityCase{"SmoothingNegative", [](auto& s) { s.smoothing = -0.01; }, false},
                    ValidityCase{"SmoothingZero", [](auto& s) { s.smoothing = 0; }, true},
                    ValidityCase{"SputterAboveOne", [](auto& s) { s.sputter = 1.5; }, false},
                    ValidityCase{"SputterNegative", [](auto& s) { s.sputter = -0.1; }, false},
                    ValidityCase{"SputterAtBothEnds",
                                 [](auto& s) {
                                     // One row covers two edges, the top of sputter's range and
                                     // the bottom of roadFeelStrength's. Both ends belong to the
                                     // valid range.
                                     s.sputter = 1;
                                     s.roadFeelStrength = 0;
                                 },
                                 true},
                    ValidityCase{"StrengthAboveOne", [](auto& s) { s.roadFeelStrength = 1.01; }, false},
                    ValidityCase{"ChallengeWithBooleansOn",
                                 [](auto& s) {
                                     // The numbers stay at their defaults, so this row shows that
                                     // challenge mode with both booleans on is no reason for
                                     // refusal.
                                     s.mode = GeneratorMode::challenge;
                                     s.roadFeel = s.gentleEffects = true;
                                 },
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratorSettings, EqualityIsNumeric)
{
    GeneratorSettings a, b;
    // 0.0 and -0.0 differ in their sign bit but are equal as numbers, so a comparison of raw bytes
    // would fail here.
    a.sputter = 0.0;
    b.sputter = -0.0;
    EXPECT_EQ(a, b);
    b.roadFeel = true;
    EXPECT_NE(a, b);
}

TEST(GeneratorSettingsJson, WritesAllTwelveMembersInOrder)
{
    const std::optional<QByteArray> json = GeneratorSettings().toJson();
    ASSERT_TRUE(json);
    // The comparison is byte for byte, so the order of members, the lack of spaces and the number
    // format all count: 200.0 is written as 200, and 0.3 in its short form instead of with 17
    // digits.
    EXPECT_EQ(*json, QByteArray(R"({"version":3,"mode":"free","fullWatts":200,"lowerWatts":120,"upperWatts":180,)"
                                R"("duration":60,"overloadGrace":1.5,"smoothing":0.25,"sputter":0.3,"roadFeel":false,)"
                                R"("gentleEffects":false,"roadFeelStrength":0.7})"));
}

TEST(GeneratorSettingsJson, EveryFieldRoundTripsExactly)
{
    // Each field below gets a value other than its default, so one that is lost in writing or
    // reading can't pass by falling back to the default.
    GeneratorSettings settings;
    settings.mode = GeneratorMode::challenge;
    // The sum is 0.30000000000000004, which needs 17 significant digits. Written with fewer, it
    // would read back as 0.3.
    settings.fullWatts = 0.1 + 0.2;
    settings.lowerWatts = 133.3333333333333;
    // A whole number far outside the 64-bit integers, so it can't take a detour through one on its
    // way to text.
    settings.upperWatts = 1e300;
    settings.duration = 90;
    settings.overloadGrace = 1.0; // written as version 3, so no migration on the way back
    settings.smoothing = 0;
    settings.sputter = 1;
    settings.roadFeel = true;
    settings.gentleEffects = true;
    // The smallest positive double; the next value down is 0.
    settings.roadFeelStrength = 5e-324;
    const std::optional<QByteArray> json = settings.toJson();
    ASSERT_TRUE(json);
    const GeneratorSettings::Read read = GeneratorSettings::fromJson(*json);
    ASSERT_TRUE(read.settings) << read.error.toStdString();
    EXPECT_TRUE(read.error.isEmpty());
    EXPECT_EQ(*read.settings, settings);
}

TEST(GeneratorSettingsJson, ANonFiniteValueIsNotWrittenAsNull)
{
    // JSON cannot hold it, and a null would read back as the default without a word.
    for (const double bad : {inf, -inf, notANumber}) {
        GeneratorSettings settings;
        settings.roadFeelStrength = bad;
        EXPECT_EQ(settings.toJson(), std::nullopt);
        // Back to the defaults, so that fullWatts is now the only value standing in the way of
        // writing.
        settings = {};
        settings.fullWatts = bad;
        EXPECT_EQ(settings.toJson(), std::nullopt);
    }
}

namespace {

// One document that must be read. A row names just the fields that end up different from the
// defaults, and comparing the whole object catches a field that moved unexpectedly.
struct ReadCase {
    const char* name;
    const char* json;
    Change expected; // applied to the defaults
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class GeneratorSettingsRead : public testing::TestWithParam<ReadCase> {};

const Change defaults = [](GeneratorSettings&) {};

} // namespace

TEST_P(GeneratorSettingsRead, GivesTheSettings)
{
    const GeneratorSettings::Read read = GeneratorSettings::fromJson(GetParam().json);
    // An ASSERT, because the optional is dereferenced below.
    ASSERT_TRUE(read.settings) << read.error.toStdString();
    GeneratorSettings expected;
    GetParam().expected(expected);
    EXPECT_EQ(*read.settings, expected);
}

// Before version 2, a grace of exactly 1 is replaced by today's default:
// {"version":1,"overloadGrace":1} gives 1.5, while the same grace under version 2 stays 1.0. A
// missing, null or negative version counts as old. The match is exact, so an old 1.0000001 is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Migration, GeneratorSettingsRead,
    testing::Values(ReadCase{"EmptyObjectIsTheDefaults", "{}", defaults},
                    ReadCase{"UnversionedGraceOfOneBecomesTheNewDefault", R"({"overloadGrace":1.0})", defaults},
                    ReadCase{"Version1GraceOfOneBecomesTheNewDefault", R"({"version":1,"overloadGrace":1})", defaults},
                    ReadCase{"NullVersionCountsAsOld", R"({"version":null,"overloadGrace":1})", defaults},
                    ReadCase{"NegativeVersionCountsAsOld", R"({"version":-4,"overloadGrace":1})", defaults},
                    ReadCase{"Version2KeepsAGraceOfOne", R"({"version":2,"overloadGrace":1.0})",
                             [](auto& s) { s.overloadGrace = 1.0; }},
                    ReadCase{"Version3KeepsAGraceOfOne", R"({"version":3,"overloadGrace":1.0})",
                             [](auto& s) { s.overloadGrace = 1.0; }},
                    ReadCase{"LaterVersionReadsLikeVersion3", R"({"version":9,"overloadGrace":1.0,"sputter":0.5})",
                             [](auto& s) {
                                 // Version 9 is above the current version 3, yet it is neither
                                 // refused nor migrated.
                                 s.overloadGrace = 1.0;
                                 s.sputter = 0.5;
                             }},
                    ReadCase{"IntegralVersionWrittenWithAFraction", R"({"version":2.0,"overloadGrace":1.0})",
                             [](auto& s) { s.overloadGrace = 1.0; }},
                    ReadCase{"OldGraceOtherThanOneIsKept", R"({"overloadGrace":2.5})",
                             [](auto& s) { s.overloadGrace = 2.5; }},
                    ReadCase{"OldGraceNearOneIsKept", R"({"overloadGrace":1.0000001})",
                             [](auto& s) { s.overloadGrace = 1.0000001; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Members are found by name. A null counts as absent and gives the default, and an unknown member
// is passed over even if it holds nested objects and lists.
INSTANTIATE_TEST_SUITE_P(
    Members, GeneratorSettingsRead,
    testing::Values(
        ReadCase{"NullTakesTheDefault", R"({"fullWatts":null,"roadFeel":null,"mode":null})", defaults},
        ReadCase{"UnknownMembersAreIgnored", R"({"colour":"red","fullWatts":250,"nested":{"a":[1]}})",
                 [](auto& s) { s.fullWatts = 250; }},
        ReadCase{"AnyOrder",
                 R"({"roadFeelStrength":0.2,"gentleEffects":true,"roadFeel":true,"sputter":0.1,"smoothing":1,)"
                 R"("overloadGrace":3,"duration":30,"upperWatts":300,"lowerWatts":250,"fullWatts":400,)"
                 R"("mode":"challenge","version":3})",
                 [](auto& s) {
                     // The document lists the members in the reverse of the order they are written
                     // in, with version last. No value equals its default, so a member lost to the
                     // order would show.
                     s.roadFeelStrength = 0.2;
                     s.gentleEffects = s.roadFeel = true;
                     s.sputter = 0.1;
                     s.smoothing = 1;
                     s.overloadGrace = 3;
                     s.duration = 30;
                     s.upperWatts = 300;
                     s.lowerWatts = 250;
                     s.fullWatts = 400;
                     s.mode = GeneratorMode::challenge;
                 }},
        ReadCase{"InvalidValuesStillRead", R"({"version":3,"sputter":1.5,"lowerWatts":500,"overloadGrace":-1})",
                 [](auto& s) {
                     // Reading doesn't judge values. Here sputter is above 1, lowerWatts is above
                     // the default upperWatts of 180 and the grace is negative, and all three come
                     // back as written. Checking them is a separate step, through isValid() or
                     // ValidGeneratorSettings::from().
                     s.sputter = 1.5;
                     s.lowerWatts = 500;
                     s.overloadGrace = -1;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct RefusedCase {
    const char* name;
    const char* json;
    const char* reasonNames; // a text the reason must hold, so a log line points at the culprit
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class GeneratorSettingsRefused : public testing::TestWithParam<RefusedCase> {};

} // namespace

TEST_P(GeneratorSettingsRefused, FailsTheWholeReadAndSaysWhy)
{
    const GeneratorSettings::Read read = GeneratorSettings::fromJson(GetParam().json);
    // There is no partial result: in OneBadMemberAmongGoodOnes, fullWatts and duration are
    // readable, but the list in sputter costs them too.
    EXPECT_EQ(read.settings, std::nullopt);
    EXPECT_TRUE(read.error.contains(QString::fromUtf8(GetParam().reasonNames))) << read.error.toStdString();
}

// A document is refused if it doesn't parse, if its top level isn't an object, or if a member has
// the wrong type. Types aren't converted, so "200" is not a number and 1 is not true. 1e400
// overflows a double and counts as bad JSON instead of turning into infinity. A version of 2.5 is
// refused, although 2.0 is read as 2. For an unknown mode the reason quotes the value found,
// otherwise the member's name.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorSettingsRefused,
    testing::Values(
        RefusedCase{"NotJson", "{\"fullWatts\":", "not valid JSON"}, RefusedCase{"Empty", "", "not valid JSON"},
        RefusedCase{"TrailingGarbage", "{} x", "not valid JSON"},
        RefusedCase{"NumberTooLargeForADouble", R"({"fullWatts":1e400})", "not valid JSON"},
        RefusedCase{"Array", "[]", "not a JSON object"}, RefusedCase{"UnknownMode", R"({"mode":"Free"})", "\"Free\""},
        RefusedCase{"ModeAsNumber", R"({"mode":0})", "\"mode\""},
        RefusedCase{"FullWattsAsText", R"({"fullWatts":"200"})", "\"fullWatts\""},
        RefusedCase{"StrengthAsBoolean", R"({"roadFeelStrength":true})", "\"roadFeelStrength\""},
        RefusedCase{"RoadFeelAsNumber", R"({"roadFeel":1})", "\"roadFeel\""},
        RefusedCase{"GentleEffectsAsText", R"({"gentleEffects":"true"})", "\"gentleEffects\""},
        RefusedCase{"VersionAsText", R"({"version":"3"})", "\"version\""},
        RefusedCase{"VersionWithAFraction", R"({"version":2.5})", "\"version\""},
        RefusedCase{"OneBadMemberAmongGoodOnes", R"({"fullWatts":300,"sputter":[0.3],"duration":20})", "\"sputter\""}),
    [](const auto& info) { return std::string(info.param.name); });
