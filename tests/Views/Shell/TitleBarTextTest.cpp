/*
 * Checks the texts of the title bar's two plugs as plain functions of their inputs, with no window
 * or controller: a table covers the lamps and three direct calls cover the bike.
 */
#include "Views/Shell/TitleBarText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct LampsCase {
    const char* name;
    bool demo;
    bool hueConnected;
    qsizetype selected;
    const char* title;
    friend void PrintTo(const LampsCase& c, std::ostream* os) { *os << c.name; }
};

class LampsTitle : public testing::TestWithParam<LampsCase> {};

} // namespace

TEST_P(LampsTitle, CountsTheSelectionOnceABridgeOrTheDemoIsThere)
{
    const auto& c = GetParam();
    EXPECT_EQ(TitleBarText::lampsTitleFor(c.demo, c.hueConnected, c.selected), QString::fromUtf8(c.title));
}

// The first row fixes the order of the decisions: with neither demo nor Bridge, 4 selected lamps
// still give "No bridge". After that the count picks among none, singular and plural.
INSTANTIATE_TEST_SUITE_P(Table, LampsTitle,
                         testing::Values(LampsCase{"NoBridgeEvenWithLampsSelected", false, false, 4, "No bridge"},
                                         LampsCase{"BridgeWithoutSelection", false, true, 0, "No lamps"},
                                         LampsCase{"DemoWithoutSelection", true, false, 0, "No lamps"},
                                         LampsCase{"OneLamp", false, true, 1, "1 lamp"},
                                         LampsCase{"FourLamps", true, false, 4, "4 lamps"},
                                         LampsCase{"TwelveLamps", false, true, 12, "12 lamps"}),
                         [](const auto& info) { return info.param.name; });

TEST(BikeTitle, DemoThenConnectedNameThenNoBike)
{
    // The demo wins even over a connected bike's name, and an empty name stands for no bike.
    EXPECT_EQ(TitleBarText::bikeTitleFor(true, QStringLiteral("KICKR")), QStringLiteral("Demo bike"));
    EXPECT_EQ(TitleBarText::bikeTitleFor(false, QStringLiteral("KICKR")), QStringLiteral("KICKR"));
    EXPECT_EQ(TitleBarText::bikeTitleFor(false, QString()), QStringLiteral("No bike"));
}
