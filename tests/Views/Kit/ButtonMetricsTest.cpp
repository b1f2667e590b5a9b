/*
 * Pins the numbers that the two button styles derive from their size and state. Two tables drive
 * the first style: one goes from label size to tracking and padding, the other from filled and
 * enabled to shadow, opacity and border. These call static functions, so no button is needed. A
 * plain test then covers the press scale and the one object with state, whose change signal must
 * stay quiet when the same size is set twice.
 */
#include "Views/Kit/ChunkyButtonMetrics.h"
#include "Views/Kit/RoundButtonMetrics.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ChunkySizeCase {
    const char* name;
    double size;
    double tracking;
    double horizontalPadding;
    double verticalPadding;
    friend void PrintTo(const ChunkySizeCase& c, std::ostream* os) { *os << c.name; }
};

class ChunkyButtonSizes : public testing::TestWithParam<ChunkySizeCase> {};

struct ChunkyLookCase {
    const char* name;
    bool filled;
    bool enabled;
    double shadowOpacity;
    double opacity;
    double borderWidth;
    double borderOpacity;
    friend void PrintTo(const ChunkyLookCase& c, std::ostream* os) { *os << c.name; }
};

class ChunkyButtonLooks : public testing::TestWithParam<ChunkyLookCase> {};

} // namespace

// Padding grows in proportion to the size, 1.3 times across and 0.6 times down: 26 gives 33.8 and
// 15.6. Tracking is a step instead: 0.6 up to and including 18, 1.5 above it, which is why the
// rows sit at 18 and 18.5.
TEST_P(ChunkyButtonSizes, DeriveFromTheLabelSize)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::trackingFor(c.size), c.tracking);
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::horizontalPaddingFor(c.size), c.horizontalPadding);
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::verticalPaddingFor(c.size), c.verticalPadding);
}

INSTANTIATE_TEST_SUITE_P(Table, ChunkyButtonSizes,
                         testing::Values(ChunkySizeCase{"BannerTwelve", 12, 0.6, 15.6, 7.2},
                                         ChunkySizeCase{"EighteenIsStillSmall", 18, 0.6, 23.4, 10.8},
                                         ChunkySizeCase{"JustAboveEighteenIsWide", 18.5, 1.5, 24.05, 11.1},
                                         ChunkySizeCase{"StartButtonTwentySix", 26, 1.5, 33.8, 15.6}),
                         [](const auto& info) { return info.param.name; });

// The shadow needs both flags, so only the filled and enabled row has one. Opacity follows enabled
// alone and the border follows filled alone, so the four rows cover every combination.
TEST_P(ChunkyButtonLooks, FollowFilledAndEnabled)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::shadowOpacityFor(c.filled, c.enabled), c.shadowOpacity);
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::opacityFor(c.enabled), c.opacity);
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::borderWidthFor(c.filled), c.borderWidth);
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::borderOpacityFor(c.filled), c.borderOpacity);
}

INSTANTIATE_TEST_SUITE_P(Table, ChunkyButtonLooks,
                         testing::Values(ChunkyLookCase{"FilledEnabledCastsItsColour", true, true, 0.45, 1, 1, 0.25},
                                         ChunkyLookCase{"FilledDisabledHasNoShadow", true, false, 0, 0.35, 1, 0.25},
                                         ChunkyLookCase{"OutlineNeverHasAShadow", false, true, 0, 1, 1.5, 0.5},
                                         ChunkyLookCase{"OutlineDisabledIsFaded", false, false, 0, 0.35, 1.5, 0.5}),
                         [](const auto& info) { return info.param.name; });

TEST(ChunkyButtonMetrics, PressShrinksAndNotifiesOnlyOnChange)
{
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::scaleFor(true), 0.95);
    EXPECT_DOUBLE_EQ(ChunkyButtonMetrics::scaleFor(false), 1.0);

    ChunkyButtonMetrics metrics;
    int changes = 0;
    QObject::connect(&metrics, &ChunkyButtonMetrics::sizeChanged, [&] { ++changes; });
    // The first call must differ from the starting size to count as a change; the second sets an
    // equal value and must not emit. A repeated signal would make bindings to it run again for
    // nothing.
    metrics.setSize(26);
    metrics.setSize(26);
    EXPECT_EQ(changes, 1);
    // Shows that the getter uses the stored size with the same rule as the static function: 26 *
    // 1.3 = 33.8.
    EXPECT_DOUBLE_EQ(metrics.horizontalPadding(), 33.8);
}

TEST(RoundButtonMetrics, SymbolPressAndDisabledLook)
{
    // The symbol takes 0.38 of the button's diameter: 30 * 0.38 = 11.4 and 24 * 0.38 = 9.12.
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::symbolSizeFor(30), 11.4);
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::symbolSizeFor(24), 9.12);
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::scaleFor(true), 0.92);
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::scaleFor(false), 1.0);
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::fillOpacityFor(true), 0.25);
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::fillOpacityFor(false), 0.12);
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::opacityFor(false), 0.35);
    EXPECT_DOUBLE_EQ(RoundButtonMetrics::opacityFor(true), 1.0);
}
