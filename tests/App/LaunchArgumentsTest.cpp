/*
 * Runs the launch argument scanner over a table of command lines and compares the whole result
 * with the expected one. Each case gives the arguments without the program's path, which the test
 * body puts in front before scanning. A last test checks that this first entry is skipped whatever
 * it says.
 */
#include "App/LaunchArguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct LaunchCase {
    // Returned unchanged as the test's name, so it may hold letters, digits and underscores and
    // must be unique in the table.
    std::string name;
    QStringList arguments; // after the program's own path
    LaunchArguments expected;
};

void PrintTo(const LaunchCase& c, std::ostream* os)
{
    *os << c.name;
}

class LaunchArgumentsScan : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchArgumentsScan, ReadsOnlyTheFormsItKnows)
{
    // The scan skips the first entry, so without this path a case's first argument would go
    // unread.
    const QStringList arguments = QStringList{QStringLiteral("/usr/bin/glowmill")} + GetParam().arguments;
    EXPECT_EQ(LaunchArguments::scan(arguments), GetParam().expected);
}

// Fills the fields by position, so the order here must follow the order in LaunchArguments. An
// item or script left out means that none was found.
LaunchArguments with(bool demo, bool setup, std::optional<QString> item = {}, std::optional<QString> script = {})
{
    return LaunchArguments{demo, setup, std::move(item), std::move(script)};
}

// "--setup" has seven characters and the eighth may be anything, so "--setup:lamps" gives "lamps"
// but "--setuplamps" leaves "amps", which is no known item. The first setup argument settles the
// matter even when its item is unknown, so "lamps" after "wifi" is not used. A script counts just
// with the demo, which may stand before or after it, and its text is kept as written. The expected
// QString() for the empty script is a script that is present but empty, unlike the {} of the cases
// that have none.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchArgumentsScan,
    testing::Values(
        LaunchCase{"Nothing", {}, with(false, false)}, LaunchCase{"Demo", {"--demo"}, with(true, false)},
        LaunchCase{"DemoNeedsTheExactText", {"--demo=1", "--Demo", "-demo", "--demos"}, with(false, false)},
        LaunchCase{"SetupAloneKeepsTheFocus", {"--setup"}, with(false, true)},
        LaunchCase{"SetupWithAnItem", {"--setup=lamps"}, with(false, true, QStringLiteral("lamps"))},
        LaunchCase{"SetupBike", {"--setup=bike"}, with(false, true, QStringLiteral("bike"))},
        LaunchCase{"SetupBridge", {"--setup=bridge"}, with(false, true, QStringLiteral("bridge"))},
        LaunchCase{"SetupWithAnUnknownWordKeepsTheFocus", {"--setup=wifi"}, with(false, true)},
        LaunchCase{"SetupWithNothingAfterTheSign", {"--setup="}, with(false, true)},
        LaunchCase{"SetupItemIsCaseSensitive", {"--setup=Lamps"}, with(false, true)},
        LaunchCase{"OnlyTheFirstSetupCounts", {"--setup=wifi", "--setup=lamps"}, with(false, true)},
        LaunchCase{"OnlyTheFirstSetupCountsEvenWhenBare", {"--setup", "--setup=bridge"}, with(false, true)},
        // Any argument that begins with "--setup" is one; its item starts at the ninth character.
        LaunchCase{"SetupFollowedByOtherLettersIsStillSetup", {"--setupbike", "--setup=lamps"}, with(false, true)},
        LaunchCase{"AnyEighthCharacterBeforeTheItem", {"--setup:lamps"}, with(false, true, QStringLiteral("lamps"))},
        LaunchCase{"ADashAsTheEighthCharacter", {"--setup-bridge"}, with(false, true, QStringLiteral("bridge"))},
        LaunchCase{"TheItemNeedsItsEighthCharacter", {"--setuplamps"}, with(false, true)},
        LaunchCase{"SetupIsCaseSensitive", {"--Setup=lamps", "-setup=bike"}, with(false, false)},
        LaunchCase{"ScriptWithoutDemoIsIgnored", {"--demo-script=1:start"}, with(false, false)},
        LaunchCase{"ScriptWithDemo",
                   {"--demo-script=1:start,4:stop", "--demo"},
                   with(true, false, {}, QStringLiteral("1:start,4:stop"))},
        LaunchCase{"OnlyTheFirstScriptCounts",
                   {"--demo", "--demo-script=1:start", "--demo-script=2:stop"},
                   with(true, false, {}, QStringLiteral("1:start"))},
        LaunchCase{"AnEmptyScriptIsStillAScript", {"--demo", "--demo-script="}, with(true, false, {}, QString())},
        LaunchCase{"ScriptNeedsItsSign", {"--demo", "--demo-script", "1:start"}, with(true, false)},
        LaunchCase{"ScriptKeepsItsSpaces",
                   {"--demo", "--demo-script= 1:start, 2:stop "},
                   with(true, false, {}, QStringLiteral(" 1:start, 2:stop "))},
        LaunchCase{"EverythingTogether",
                   {"-platform", "offscreen", "--setup=bike", "--demo", "--demo-script=3:free"},
                   with(true, true, QStringLiteral("bike"), QStringLiteral("3:free"))}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

TEST(LaunchArgumentsScan, TheProgramsOwnPathIsNoArgument)
{
    // The only entry stands in the place of the program's path, so even "--demo" there has no
    // effect. The empty list below shows that the scan does not need that entry to exist.
    EXPECT_EQ(LaunchArguments::scan({QStringLiteral("--demo")}), LaunchArguments{});
    EXPECT_EQ(LaunchArguments::scan({}), LaunchArguments{});
}
