/*
 * Checks the decision functions of SetupRules with plain values: which look a socket gets, which
 * state a panel shows, and how numbers become text. The functions are called statically and get
 * everything as arguments, so no controller, window or clock is needed and no test depends on
 * another. Most tests walk a table of cases. Where several conditions can hold at once, the rows
 * set more than one flag, so the order of precedence is pinned as well as the single results.
 * SCOPED_TRACE names the row that failed.
 */
#include "Views/Setup/SetupRules.h"
#include "Views/Kit/Theme.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

using Bike = SetupRules::BikeState;
using Bridge = SetupRules::BridgeState;
using Lamps = SetupRules::LampsState;

// The cast is there because QColor::fromRgbF takes floats in Qt 6. QColor stores its channels as
// 16-bit integers, so the exact comparison in the test compares rounded values, not floating-point
// opacities.
QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

// One row of inputs and the style expected for them. Without PrintTo, GoogleTest would print a
// failing parameter as raw bytes.
struct SocketCase {
    const char* name;
    bool ready;
    bool focused;
    QColor color;
    QColor symbol;
    double fill;
    double rim;
    bool glow;
    double title;
    friend void PrintTo(const SocketCase& c, std::ostream* os) { *os << c.name; }
};

class SocketStyles : public testing::TestWithParam<SocketCase> {};

} // namespace

// The badge has no column of its own in the table: it is expected to follow ready, whatever the
// focus is.
TEST_P(SocketStyles, ReadyWinsTheColourAndFocusTheShape)
{
    const auto& c = GetParam();
    const SocketStyle style = SetupRules::socketStyle(c.ready, c.focused);
    EXPECT_EQ(style.color, c.color);
    EXPECT_EQ(style.symbolColor, c.symbol);
    EXPECT_DOUBLE_EQ(style.fillOpacity, c.fill);
    EXPECT_DOUBLE_EQ(style.rimWidth, c.rim);
    EXPECT_EQ(style.glow, c.glow);
    EXPECT_EQ(style.badge, c.ready);
    EXPECT_DOUBLE_EQ(style.titleOpacity, c.title);
}

// The rows cover all four combinations. Colour goes by ready first, then focus, then idle; fill,
// rim and title opacity follow focus alone, so ready without focus keeps the idle 0.07, 1.5 and
// 0.55. The glow is on when either flag is set.
INSTANTIATE_TEST_SUITE_P(Setup, SocketStyles,
                         testing::Values(
                             // An idle socket is two slightly different greys: symbol 0.45, rim 0.35.
                             SocketCase{"idle", false, false, white(0.35), white(0.45), 0.07, 1.5, false, 0.55},
                             SocketCase{"focused", false, true, Theme::amber(), Theme::amber(), 0.16, 3, true, 1},
                             SocketCase{"ready", true, false, Theme::green(), Theme::green(), 0.07, 1.5, true, 0.55},
                             SocketCase{"ready and focused stays green", true, true, Theme::green(), Theme::green(),
                                        0.16, 3, true, 1}),
                         [](const testing::TestParamInfo<SocketCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // GoogleTest accepts only letters, digits and underscores in a
                                 // parameter name, so "ready and focused stays green" becomes
                                 // "ready_and_focused_stays_green". The names must still differ
                                 // after this. The cast matters because isalnum is undefined for
                                 // negative char values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

// All four combinations of the two flags: the first cable depends on the bike alone, the second
// needs bike and Bridge together.
TEST(SetupCables, CurrentFlowsOnlyUpToTheFirstSocketNotReady)
{
    struct Case {
        bool bike, bridge, first, second;
    };
    for (const Case c : {Case{false, false, false, false}, Case{true, false, true, false},
                         // A connected Bridge without a bike carries nothing.
                         Case{false, true, false, false}, Case{true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "bike " << c.bike << ", bridge " << c.bridge);
        EXPECT_EQ(SetupRules::firstCableLive(c.bike), c.first);
        EXPECT_EQ(SetupRules::secondCableLive(c.bike, c.bridge), c.second);
    }
}

// Precedence is demo, then a name, then connecting, then searching. The first two rows set a
// lower-ranked flag too, so swapping the checks would fail here.
TEST(SetupPanels, BikeStateIsTheFirstThatHolds)
{
    struct Case {
        const char* name;
        bool demo, named, connecting;
        Bike state;
    };
    for (const Case& c : {
             Case{"the demo hides a connected trainer", true, true, false, Bike::Demo},
             Case{"a name wins over a flagged attempt", false, true, true, Bike::Connected},
             Case{"connecting without a name", false, false, true, Bike::Connecting},
             Case{"otherwise searching", false, false, false, Bike::Searching},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetupRules::bikeState(c.demo, c.named, c.connecting), c.state);
    }
}

// Precedence is demo, reconnecting, connected, pairing, then discovery as the fallback. Each of
// the first three rows also sets the flag ranked just below the expected one, which fixes that
// neighbouring pair.
TEST(SetupPanels, BridgeStateIsTheFirstThatHolds)
{
    struct Case {
        const char* name;
        bool demo, reconnecting, connected, pairing;
        Bridge state;
    };
    for (const Case& c : {
             Case{"demo over everything", true, true, true, true, Bridge::Demo},
             Case{"a reconnect hides a connected Bridge", false, true, true, false, Bridge::Reconnecting},
             Case{"connected hides a pairing", false, false, true, true, Bridge::Connected},
             Case{"pairing", false, false, false, true, Bridge::Pairing},
             Case{"otherwise discovery", false, false, false, false, Bridge::Discovery},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetupRules::bridgeState(c.demo, c.reconnecting, c.connected, c.pairing), c.state);
    }
}

// The missing Bridge is decided first, except in the demo, which goes on to the chooser with
// connected false. After that, either noAreas or creating is enough for the room picker.
TEST(SetupPanels, LampsStateIsTheFirstThatHolds)
{
    struct Case {
        const char* name;
        bool demo, connected, noAreas, creating;
        Lamps state;
    };
    for (const Case& c : {
             Case{"no Bridge, even while creating", false, false, false, true, Lamps::BridgeFirst},
             Case{"the demo never asks for the Bridge", true, false, false, false, Lamps::Chooser},
             Case{"no areas opens the room picker", false, true, true, false, Lamps::RoomPicker},
             Case{"creating opens it with areas", false, true, false, true, Lamps::RoomPicker},
             Case{"areas and not creating", false, true, false, false, Lamps::Chooser},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetupRules::lampsState(c.demo, c.connected, c.noAreas, c.creating), c.state);
    }
}

// The boundary values belong to the farther group: -59 is still "Right next to you" but -60 is
// "Nearby", and -79 is "Nearby" but -80 is "Far away".
TEST(SetupTexts, DistanceWordsUseStrictBounds)
{
    EXPECT_EQ(SetupRules::distanceWords(-30), "Right next to you");
    EXPECT_EQ(SetupRules::distanceWords(-59), "Right next to you");
    EXPECT_EQ(SetupRules::distanceWords(-60), "Nearby");
    EXPECT_EQ(SetupRules::distanceWords(-79), "Nearby");
    EXPECT_EQ(SetupRules::distanceWords(-80), "Far away");
    EXPECT_EQ(SetupRules::distanceWords(-127), "Far away");
}

// Matching is by substring, and names that fit two rows fix the order: "strip_ceiling" is a strip
// and "floor_table" a floor lamp. Unknown, empty and capitalised names fall back to the bulb.
TEST(SetupTexts, ArchetypeSymbolTakesTheFirstMatchingRowCaseSensitively)
{
    struct Case {
        const char* archetype;
        const char* symbol;
    };
    for (const Case& c : {
             Case{"hue_lightstrip", "light.strip.2"},
             Case{"strip_ceiling", "light.strip.2"},
             Case{"pendant_round", "lamp.ceiling.fill"},
             Case{"ceiling_square", "lamp.ceiling.fill"},
             Case{"floor_table", "lamp.floor.fill"},
             Case{"table_shade", "lamp.desk.fill"},
             Case{"desk_lamp", "lamp.desk.fill"},
             Case{"sultan_bulb", "lightbulb.fill"},
             Case{"", "lightbulb.fill"},
             Case{"Floor_lantern", "lightbulb.fill"},
         }) {
        SCOPED_TRACE(c.archetype);
        EXPECT_EQ(SetupRules::archetypeSymbol(QString::fromUtf8(c.archetype)), QString::fromUtf8(c.symbol));
    }
}

// Zero takes the plural, and 12 members read as "10 lamps" because the cap is applied before the
// text is made.
TEST(SetupTexts, MemberCountIsCappedAtTheAreaLimitAndSingularOnlyForOne)
{
    EXPECT_EQ(SetupRules::memberCountText(1), "1 lamp");
    EXPECT_EQ(SetupRules::memberCountText(3), "3 lamps");
    EXPECT_EQ(SetupRules::memberCountText(10), "10 lamps");
    EXPECT_EQ(SetupRules::memberCountText(12), "10 lamps");
    EXPECT_EQ(SetupRules::memberCountText(0), "0 lamps");
}

// The count is clamped to 1...4. An empty list still gets one column, so a layout never has to
// deal with zero columns.
TEST(SetupTexts, LampGridHasOneColumnPerLampBetweenOneAndFour)
{
    EXPECT_EQ(SetupRules::lampColumns(0), 1);
    EXPECT_EQ(SetupRules::lampColumns(1), 1);
    EXPECT_EQ(SetupRules::lampColumns(3), 3);
    EXPECT_EQ(SetupRules::lampColumns(4), 4);
    EXPECT_EQ(SetupRules::lampColumns(9), 4);
}

// Seconds and share are derived separately from the same time left. With 59.2 left the text rounds
// up to 60 while the ring keeps the exact 59.2 / 90, about 0.658. At 120 the share stops at 1 but
// the seconds still read 120. Not-a-number counts as nothing left, and infinity gives 1000000000,
// which fits an int, where converting infinity itself would be undefined.
TEST(SetupTexts, RingShowsTheSecondsLeftRoundedUpAndItsShareOfNinety)
{
    struct Case {
        double left;
        int seconds;
        double fraction;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {
             Case{90, 90, 1},
             Case{60, 60, 2.0 / 3},
             Case{59.2, 60, 59.2 / 90},
             Case{59, 59, 59.0 / 90},
             Case{0.01, 1, 0.01 / 90},
             Case{0, 0, 0},
             // Past the deadline the ring is empty and reads 0 until the attempt is cleared.
             Case{-5, 0, 0},
             Case{std::nan(""), 0, 0},
             Case{120, 120, 1},
             Case{inf, 1000000000, 1},
         }) {
        SCOPED_TRACE(c.left);
        EXPECT_EQ(SetupRules::ringSeconds(c.left), c.seconds);
        EXPECT_DOUBLE_EQ(SetupRules::ringFraction(c.left), c.fraction);
    }
}

// An empty Bridge message gives way to discovery's text; when both are empty the line is empty
// too.
TEST(SetupTexts, DiscoveryLineShowsTheBridgeMessageElseDiscoverysOwn)
{
    const QString unavailable =
        QStringLiteral("Discovery unavailable. Start the Avahi service, or enter the Bridge address.");
    EXPECT_EQ(SetupRules::discoveryLine(QString(), unavailable), unavailable);
    EXPECT_EQ(SetupRules::discoveryLine(QStringLiteral("No button press. Try again."), unavailable),
              "No button press. Try again.");
    EXPECT_EQ(SetupRules::discoveryLine(QString(), QString()), QString());
}

// Truncation, not rounding: 199.9 reads "199". A fresh zero is a real reading and shows "0", while
// a stale value or a fresh not-a-number shows the dash.
TEST(SetupTexts, WattsAreTruncatedWhileFreshElseAnEnDash)
{
    EXPECT_EQ(SetupRules::wattsText(199.9, true), "199");
    EXPECT_EQ(SetupRules::wattsText(0, true), "0");
    EXPECT_EQ(SetupRules::wattsText(250, false), QStringLiteral("\u2013"));
    EXPECT_EQ(SetupRules::wattsText(std::nan(""), true), QStringLiteral("\u2013"));
}
