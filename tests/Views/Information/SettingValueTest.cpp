/*
 * Checks the plain functions behind the information and settings pages: how values are worded and
 * stepped, how tab titles map to tabs, which version, build and notices are shown, and which
 * places and keys the help texts name. The value functions run as parameterised tests, where a
 * table of named cases feeds one test body. The rest call the function directly with fixed input,
 * and some then compare the running program's own answer. No window is opened here.
 */
#include "Views/Information/SettingValue.h"
#include "Updates/InformationDictionary.h"
#include "Views/Information/InformationPages.h"
#include "Views/Information/InformationTab.h"
#include "Views/Information/Product.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The name becomes part of the test's name, so within a table it must be unique and hold nothing
// but letters, digits and underscores.
struct SecondsCase {
    const char* name;
    double seconds;
    const char* text;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of its type.
// Without it, a failure would print the struct as raw bytes.
void PrintTo(const SecondsCase& c, std::ostream* out)
{
    *out << c.name;
}

class SecondsText : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsText, ShowsTheValueSetWithTrailingZerosTrimmed)
{
    EXPECT_EQ(SettingValue::secondsText(GetParam().seconds), QString::fromUtf8(GetParam().text));
    // The second argument of spoken() picks the unit: true for seconds, false for percent.
    EXPECT_EQ(SettingValue::spoken(GetParam().seconds, true), QString::fromUtf8(GetParam().text) + " seconds");
}

// Values are rounded to two decimals and then trimmed. 0.1 + 0.2 is slightly more than 0.3 as a
// double, rounds to 0.30 and shows as "0.3". The small addition to 1.005 lifts it over the halfway
// point, since the nearest double lies just below it. Two significant digits instead of two
// decimals would turn 2.75 into 2.8.
INSTANTIATE_TEST_SUITE_P(, SecondsText,
                         ::testing::Values(SecondsCase{"QuarterStepsKeepBothDecimals", 2.25, "2.25"},
                                           SecondsCase{"ThreeQuartersNotRoundedToTwoDigits", 2.75, "2.75"},
                                           SecondsCase{"HalfKeepsOneDecimal", 1.5, "1.5"},
                                           SecondsCase{"BelowOne", 0.75, "0.75"},
                                           SecondsCase{"WholeSecondsHaveNoPoint", 4, "4"}, SecondsCase{"Zero", 0, "0"},
                                           SecondsCase{"RoundingNoiseDisappears", 0.1 + 0.2, "0.3"},
                                           SecondsCase{"ThirdDecimalRounds", 1.005 + 1e-9, "1.01"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpokenCase {
    const char* name;
    double value;
    const char* text;
};

void PrintTo(const SpokenCase& c, std::ostream* out)
{
    *out << c.name;
}

class SpokenPercent : public ::testing::TestWithParam<SpokenCase> {};

// Takes fractions from 0 to 1, where 1 is 100 percent.
TEST_P(SpokenPercent, RoundsToTheNearestPercent)
{
    EXPECT_EQ(SettingValue::spoken(GetParam().value, false), QString::fromUtf8(GetParam().text));
}

// These values tell rounding from cutting. As doubles, 0.29 * 100 and 0.57 * 100 come out just
// under 29 and 57, and 0.45 - 1e-12 gives just under 45, so cutting would say 28, 56 and 44.
INSTANTIATE_TEST_SUITE_P(, SpokenPercent,
                         ::testing::Values(SpokenCase{"SteppedValueJustBelowItsPercent", 0.45 - 1e-12, "45 percent"},
                                           SpokenCase{"PointTwentyNine", 0.29, "29 percent"},
                                           SpokenCase{"PointFiftySeven", 0.57, "57 percent"},
                                           SpokenCase{"Full", 1, "100 percent"}, SpokenCase{"Off", 0, "0 percent"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The grid is made of `lower` plus whole multiples of `step`; `up` picks the direction, and
// `expected` may be a bound instead of a grid point.
struct StepCase {
    const char* name;
    double value, lower, upper, step;
    bool up;
    double expected;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

class Stepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(Stepping, LandsOnTheGridInsideTheRange)
{
    const StepCase& c = GetParam();
    // Allows a difference in the last few bits, which grid arithmetic on doubles can leave behind.
    EXPECT_DOUBLE_EQ(SettingValue::stepped(c.value, c.lower, c.upper, c.step, c.up), c.expected);
}

// 0.44 lies between grid points 8 and 9 of 0.05, so up gives 0.45 and down 0.4, less than a full
// step either way. 0.1 + 0.2 counts as point 6, so up gives point 7, 0.35. With a lower bound of
// 0.5 and steps of 0.25, 2.2 goes up to 0.5 + 7 * 0.25 = 2.25. A value beyond the range goes to
// the nearest bound first: 1.4 stepped down gives 1, not 0.95.
INSTANTIATE_TEST_SUITE_P(, Stepping,
                         ::testing::Values(StepCase{"OffGridUpGoesToTheNextPoint", 0.44, 0, 1, 0.05, true, 0.45},
                                           StepCase{"OnGridUpGoesOneStep", 0.45, 0, 1, 0.05, true, 0.5},
                                           StepCase{"OffGridDownGoesToThePointBelow", 0.44, 0, 1, 0.05, false, 0.4},
                                           StepCase{"RoundingNoiseCountsAsOnTheGrid", 0.1 + 0.2, 0, 1, 0.05, true,
                                                    0.35},
                                           StepCase{"UpNearTheTopStopsAtTheTop", 0.98, 0, 1, 0.05, true, 1},
                                           StepCase{"UpAtTheTopStays", 1, 0, 1, 0.05, true, 1},
                                           StepCase{"DownNearTheBottomStopsAtTheBottom", 0.6, 0.5, 4, 0.25, false, 0.5},
                                           StepCase{"GridStartsAtTheLowerBound", 0.3, 0.1, 1, 0.05, true, 0.35},
                                           StepCase{"SecondsStepInQuarters", 2.2, 0.5, 4, 0.25, true, 2.25},
                                           StepCase{"SputterTopIsItsOwnBound", 0.68, 0, 0.7, 0.05, true, 0.7},
                                           StepCase{"ValueOutsideTheRangeComesBackIn", 1.4, 0, 1, 0.05, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The match is on the whole text: another case, a trailing space or an empty text gives no tab.
TEST(InformationTabText, AcceptsExactlyTheFourTitles)
{
    const struct {
        const char* text;
        std::optional<InformationTab> tab;
    } cases[] = {
        {"About", InformationTab::about},
        {"How to play", InformationTab::help},
        {"Privacy", InformationTab::privacy},
        {"Credits & licenses", InformationTab::licenses},
        {"about", std::nullopt},
        {"Privacy ", std::nullopt},
        {"Credits & Licenses", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(informationTabFromText(QString::fromUtf8(c.text)), c.tab) << c.text;
    // The round trip keeps both directions in agreement. A new tab has to be added to this list by
    // hand.
    for (InformationTab tab :
         {InformationTab::about, InformationTab::help, InformationTab::privacy, InformationTab::licenses})
        EXPECT_EQ(informationTabFromText(informationTabText(tab)), tab);
}

TEST(ProductFacts, VersionAndBuildFallBackUnlessTheEntryIsUsable)
{
    const QString version = QLatin1String(InformationDictionary::versionKey);
    const QString build = QLatin1String(InformationDictionary::buildKey);
    // A build may be text or a whole number, a version must be text. The values 1.4 and true could
    // both be converted to text by QVariant, yet they fall back, so the stored type has to be
    // looked at before converting. An entry that is present but empty is kept as it is; the
    // fallback is for missing or wrongly typed ones.
    const struct {
        const char* name;
        QVariantMap information;
        QString version, build;
    } cases[] = {
        {"both texts", {{version, "1.4"}, {build, "88"}}, "1.4", "88"},
        {"build as a number", {{version, "1.4"}, {build, qint64(88)}}, "1.4", "88"},
        {"missing", {}, "Development", "\u2014"},
        {"version as a number", {{version, 1.4}, {build, true}}, "Development", "\u2014"},
        {"empty texts stay empty", {{version, ""}, {build, ""}}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Product::versionIn(c.information), c.version) << c.name;
        EXPECT_EQ(Product::buildIn(c.information), c.build) << c.name;
    }
    // The macro has to be defined by the build as a string literal, or this line does not compile.
    EXPECT_EQ(Product::version(), QStringLiteral(GLOWMILL_TEST_VERSION)) << "compiled in from the project";
    EXPECT_EQ(Product::build(), QString::number(InformationDictionary::build()));
}

TEST(ProductFacts, NoticesCarryEachPartsRealLicenceAndFallBackWhenUnreadable)
{
    const QString notices = Product::notices();
    for (const char* heading :
         {"==== Qt (Qt Core, Qt GUI and more) ====", "==== Qt Quick and Qt QML ====", "==== QCoro ====",
          "==== QtKeychain ====", "==== Material Design Icons font ====", "==== Dosis font ===="})
        EXPECT_TRUE(notices.contains(QString::fromUtf8(heading))) << heading;
    // Texts only the real copyright files hold.
    EXPECT_TRUE(notices.contains("Daniel Vrátil")) << "QCoro's author, read as UTF-8";
    EXPECT_TRUE(notices.contains("SIL OPEN FONT LICENSE")) << "the rounded font's licence";
    EXPECT_TRUE(notices.contains("GNU LESSER GENERAL PUBLIC LICENSE") || notices.contains("LGPL"));

    // A missing file gives the standard text instead of an empty page.
    EXPECT_EQ(Product::noticesAt(QStringLiteral("/nonexistent/ThirdPartyNotices.txt")), Product::noticesUnavailable);
    QTemporaryFile broken;
    ASSERT_TRUE(broken.open());
    // The bytes ff and fe cannot occur in UTF-8, so this file can be read but not decoded, and the
    // whole text must fall back. The space after them also ends the escape; a "b" directly behind
    // would be taken as a hex digit.
    broken.write("Copyright \xff\xfe broken");
    // Closing writes the buffered bytes out before the file is read by name. The file itself stays
    // until `broken` is destroyed.
    broken.close();
    EXPECT_EQ(Product::noticesAt(broken.fileName()), Product::noticesUnavailable);
}

TEST(InformationPagesText, NameTheRealPlacesAndKeys)
{
    // The path is passed in, so the wording can be checked against a fixed one, whatever the
    // machine's own folders are.
    const QString stored =
        InformationPages::whatIsStoredAt(QStringLiteral("/home/rider/.config/tallowby/glowmill.conf"));
    EXPECT_TRUE(stored.contains("/home/rider/.config/tallowby/glowmill.conf"));
    EXPECT_TRUE(stored.contains("keyring"));
    EXPECT_TRUE(stored.contains("Secret Service"));
    EXPECT_FALSE(stored.contains("Keychain"));
    EXPECT_FALSE(stored.contains("macOS"));

    const QString remove =
        InformationPages::removeLocalDataAt(QStringLiteral("/p/glowmill.conf"), QStringLiteral("/d/Glowmill"));
    EXPECT_TRUE(remove.contains("/p/glowmill.conf"));
    // The folder is followed by its form with the environment variable, which keeps the last part
    // of the path: /d/Glowmill gives $XDG_DATA_HOME/Glowmill.
    EXPECT_TRUE(remove.contains("/d/Glowmill ($XDG_DATA_HOME/Glowmill)"));
    EXPECT_FALSE(remove.contains("Application Support"));

    // The places the program really uses.
    EXPECT_TRUE(InformationPages::preferencesFile().endsWith("/tallowby/glowmill.conf"))
        << InformationPages::preferencesFile().toStdString();
    // Just the ending is compared, because the start depends on the account that runs the test.
    EXPECT_TRUE(InformationPages::recoveryFolder().endsWith("/Glowmill"));

    const QStringList keys = InformationPages::keyboard().split('\n');
    // Has to stop the test when it fails, as the lines below index up to keys[5].
    ASSERT_EQ(keys.size(), 6);
    EXPECT_EQ(keys[0], "Ctrl+Return \u2014 Start");
    EXPECT_EQ(keys[1], "Ctrl+P \u2014 Pause or resume");
    EXPECT_EQ(keys[2], "Ctrl+. \u2014 Stop and turn lights on");
    // The start and the end are checked separately, which leaves room for more key text between
    // them.
    EXPECT_TRUE(keys[3].startsWith("Ctrl+Esc")) << keys[3].toStdString();
    EXPECT_TRUE(keys[3].endsWith(" \u2014 Stop and restore"));
    EXPECT_EQ(keys[4], "Ctrl+K \u2014 Plug it in");
    EXPECT_TRUE(keys[5].endsWith(" \u2014 Settings"));
    EXPECT_FALSE(InformationPages::keyboard().contains(QChar(0x2318))) << "no Command symbol";
}

} // namespace
