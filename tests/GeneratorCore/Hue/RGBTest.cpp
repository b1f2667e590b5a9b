/*
 * Checks the conversion from a colour point and brightness to red, green and blue, along with the
 * fixed colours and scaling. RGB::from must end in components from 0 to 1 whatever it is given:
 * brightness is limited, negative components become 0, and a result above 1 is divided by its
 * largest component. A point from which no colour can be worked out shows warm at the given
 * brightness. Exact equality is used where the result is a fixed or clamped value, and a small
 * tolerance where it is computed.
 */
#include "GeneratorCore/Hue/RGB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The tolerance is absolute, which suits components of about 1. A component that is not a number
// fails the check.
void expectNear(const RGB& actual, const RGB& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-9);
    EXPECT_NEAR(actual.g, expected.g, 1e-9);
    EXPECT_NEAR(actual.b, expected.b, 1e-9);
}

} // namespace

TEST(RGB, FixedColoursAndScaling)
{
    EXPECT_EQ(RGB::warm, (RGB{1.0, 0.72, 0.39}));
    EXPECT_EQ(RGB::black, (RGB{0, 0, 0}));
    // No clamping either way: the caller decides what a factor above 1 means.
    expectNear(RGB::warm.scaled(2), {2.0, 1.44, 0.78});
    expectNear(RGB::warm.scaled(0.5), {0.5, 0.36, 0.195});
    // Equality has no tolerance: a difference of 0.0001 in one component makes two colours
    // unequal.
    EXPECT_NE((RGB{1, 0, 0}), (RGB{1, 0, 0.0001}));
}

TEST(RGB, D65WhiteIsNormalisedByItsBrightestComponent)
{
    // Before the division blue is 1.0294: the result keeps its hue with blue at exactly 1.
    const RGB white = RGB::from({0.3127, 0.3290}, 1);
    expectNear(white, {0.9149204815450318, 0.9934024499951859, 1.0});
    // Exact, because the largest component is divided by itself.
    EXPECT_EQ(white.b, 1.0);
}

TEST(RGB, DimColourIsNotBrightened)
{
    // Blue is 1.0294 * 0.25 = 0.2574, below 1, so nothing is divided. Brightness is therefore
    // applied before the check against 1; dividing first would give 0.25.
    expectNear(RGB::from({0.3127, 0.3290}, 0.25), {0.2354551322188449, 0.2556524965045593, 0.2573503784954408});
}

TEST(RGB, NegativeComponentsBecomeZero)
{
    // A saturated red lies outside the lamps' gamut on the blue side.
    expectNear(RGB::from({0.675, 0.322}, 1), {1.0, 0.055616303380191294, 0.0});
    // Even at half brightness this blue exceeds 1 before the division, so it ends at exactly 1 and
    // the others shrink with it.
    expectNear(RGB::from({0.15, 0.06}, 0.5), {0.03214512309847794, 0.027269811778705206, 1.0});
}

TEST(RGB, ZeroBrightnessIsBlack)
{
    EXPECT_EQ(RGB::from({0.3127, 0.3290}, 0), RGB::black);
}

TEST(RGB, ComponentsThatAreNotANumberBecomeZero)
{
    // An x that is not a number, or an infinite y, leaves every component not a number: all become 0.
    EXPECT_EQ(RGB::from({notANumber, 0.3}, 0.6), RGB::black);
    EXPECT_EQ(RGB::from({0.3, infinity}, 0.6), RGB::black);
}

struct NoColourPointCase {
    std::string name;
    HueXY xy;
};

void PrintTo(const NoColourPointCase& c, std::ostream* os)
{
    *os << c.name;
}

class RGBNoColourPoint : public testing::TestWithParam<NoColourPointCase> {};

TEST_P(RGBNoColourPoint, ShowsWarmAtTheBrightness)
{
    // 0.6 is neither 0 nor 1, so both a lost brightness and a black result would show.
    expectNear(RGB::from(GetParam().xy, 0.6), RGB::warm.scaled(0.6));
}

// The overflowing points have finite coordinates but an infinite ratio: 1e308 / 0.5 is 2e308,
// above the largest double, and 0.3 / 1e-320 is about 3e319. An x that is not a number is absent
// from this table because it gives black, not warm.
const NoColourPointCase noColourPoints[] = {
    NoColourPointCase{"YZero", {0.7, 0}}, NoColourPointCase{"YNegative", {0.3, -0.1}},
    NoColourPointCase{"YNotANumber", {0.3, notANumber}},
    // These would otherwise divide infinity by infinity.
    NoColourPointCase{"XInfinite", {infinity, 0.3}}, NoColourPointCase{"XMinusInfinite", {-infinity, 0.3}},
    NoColourPointCase{"XOverflows", {1e308, 0.5}}, NoColourPointCase{"YSubnormalOverflows", {0.3, 1e-320}}};

INSTANTIATE_TEST_SUITE_P(Points, RGBNoColourPoint, testing::ValuesIn(noColourPoints),
                         [](const auto& info) { return info.param.name; });

// Whatever a damaged or tampered snapshot holds, the colour stays one the stream can send.
struct DamagedInputCase {
    std::string name;
    HueXY xy;
    double brightness;
};

void PrintTo(const DamagedInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class RGBDamagedInput : public testing::TestWithParam<DamagedInputCase> {};

// Only the range is checked, not a particular colour, since what matters for these inputs is that
// the encoder, which refuses components that are not finite, can still send the result.
TEST_P(RGBDamagedInput, GivesFiniteComponentsWithinZeroToOne)
{
    const RGB colour = RGB::from(GetParam().xy, GetParam().brightness);
    for (double component : {colour.r, colour.g, colour.b}) {
        EXPECT_TRUE(std::isfinite(component)) << component;
        EXPECT_GE(component, 0);
        EXPECT_LE(component, 1);
    }
}

// LargeXWithinRange and TinyY keep a finite ratio, up to 3e299, so they pass the overflow check
// and rely on the clamping and the division that follow.
const DamagedInputCase damagedInputs[] = {
    DamagedInputCase{"BrightnessNotANumber", {0.3127, 0.3290}, notANumber},
    DamagedInputCase{"BrightnessInfinite", {0.3127, 0.3290}, infinity},
    DamagedInputCase{"BrightnessMinusInfinite", {0.3127, 0.3290}, -infinity},
    DamagedInputCase{"BrightnessNegative", {0.3127, 0.3290}, -3},
    DamagedInputCase{"BrightnessFiveHundredPercent", {0.3127, 0.3290}, 5},
    DamagedInputCase{"NoPointAndBrightnessHuge", {0.7, 0}, 1e300},
    DamagedInputCase{"NoPointAndBrightnessNotANumber", {notANumber, notANumber}, notANumber},
    DamagedInputCase{"HugeCoordinates", {1e300, 1e300}, 1},
    DamagedInputCase{"HugeNegativeX", {-1e300, 0.5}, 1},
    DamagedInputCase{"LargeXWithinRange", {1e10, 0.3}, 1},
    DamagedInputCase{"TinyY", {0.3, 1e-300}, 1},
    DamagedInputCase{"MaximumDoubles",
                     {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
                     std::numeric_limits<double>::max()}};

INSTANTIATE_TEST_SUITE_P(Inputs, RGBDamagedInput, testing::ValuesIn(damagedInputs),
                         [](const auto& info) { return info.param.name; });

TEST(RGB, BrightnessAboveOneCountsAsOne)
{
    // The cap also holds on the path without a usable colour point: warm is not scaled by 5.
    EXPECT_EQ(RGB::from({0.7, 0}, 5), RGB::warm);
    EXPECT_EQ(RGB::from({0.3127, 0.3290}, 5), RGB::from({0.3127, 0.3290}, 1));
    EXPECT_EQ(RGB::from({0.3127, 0.3290}, notANumber), RGB::black);
}
