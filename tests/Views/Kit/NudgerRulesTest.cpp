/*
 * Checks the rules of a minus/plus control: when each direction is allowed, where a step lands and
 * how the value reads as text. A table runs the static functions over bounds, fractions, values
 * outside the range and values that are not finite. Further tests cover the spoken value, a long
 * run of steps up to the bound, and the object that stores the inputs and signals changes.
 */
#include "Views/Kit/NudgerRules.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so a plain comparison can neither clamp it nor see that it
// is unchanged.
const double notANumber = std::nan("");

struct StepCase {
    const char* name;
    double value;
    double lower;
    double upper;
    double step;
    bool canDecrement;
    bool canIncrement;
    double decremented;
    double incremented;
    const char* reading;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class NudgerSteps : public testing::TestWithParam<StepCase> {};

} // namespace

TEST_P(NudgerSteps, ClampAtTheBoundsAndReadWholeNumbers)
{
    const auto& c = GetParam();
    EXPECT_EQ(NudgerRules::canDecrementFrom(c.value, c.lower, c.upper), c.canDecrement);
    EXPECT_EQ(NudgerRules::canIncrementFrom(c.value, c.lower, c.upper), c.canIncrement);
    // Compared as doubles with a small tolerance, since a step such as 99.9 - 10 need not give
    // exactly the nearest double to 89.9.
    EXPECT_DOUBLE_EQ(NudgerRules::decrementedFrom(c.value, c.step, c.lower, c.upper), c.decremented);
    EXPECT_DOUBLE_EQ(NudgerRules::incrementedFrom(c.value, c.step, c.lower, c.upper), c.incremented);
    EXPECT_EQ(NudgerRules::readingOf(c.value, c.lower, c.upper), QString::fromUtf8(c.reading));
}

// A step is clamped only at the bound it moves towards. From 20 in 50 to 600, minus gives 50 but
// plus gives 30, still below the range; from 700, minus gives 690. Infinities, NaN and numbers too
// large to read are first replaced by a bound, so 1e300 counts as 600 and minus gives 590. The
// reading drops the fraction towards zero, so -0.5 reads "0" and not "-0".
INSTANTIATE_TEST_SUITE_P(
    Table, NudgerSteps,
    testing::Values(
        // name, value, lower, upper, step, can -, can +, after -, after +, reading
        StepCase{"AtTheLowerBound", 50, 50, 600, 10, false, true, 50, 60, "50"},
        StepCase{"OffGridSnapsOnlyAtABound", 55, 50, 600, 10, true, true, 50, 65, "55"},
        StepCase{"NearTheTopClampsToIt", 595, 50, 600, 10, true, true, 585, 600, "595"},
        StepCase{"AtTheUpperBound", 600, 50, 600, 10, true, false, 590, 600, "600"},
        StepCase{"EqualBoundsDisableBoth", 100, 100, 100, 5, false, false, 100, 100, "100"},
        StepCase{"FractionTruncates", 99.9, 0, 600, 10, true, true, 89.9, 109.9, "99"},
        StepCase{"SmallNegativeReadsZero", -0.5, -10, 10, 1, true, true, -1.5, 0.5, "0"},
        StepCase{"NegativeTruncatesTowardZero", -7.8, -10, 10, 1, true, true, -8.8, -6.8, "-7"},
        StepCase{"BelowTheRangeReadsAsItIs", 20, 50, 600, 10, false, true, 50, 30, "20"},
        StepCase{"AboveTheRangeReadsAsItIs", 700, 50, 600, 10, true, false, 690, 600, "700"},
        StepCase{"PositiveInfinityStandsForTheUpperBound", inf, 50, 600, 10, true, false, 590, 600, "600"},
        StepCase{"NegativeInfinityStandsForTheLowerBound", -inf, 50, 600, 10, false, true, 50, 60, "50"},
        StepCase{"NotANumberStandsForTheLowerBound", notANumber, 50, 600, 10, false, true, 50, 60, "50"},
        StepCase{"TooLargeForAWholeNumberStandsForTheUpperBound", 1e300, 50, 600, 10, true, false, 590, 600, "600"}),
    [](const auto& info) { return info.param.name; });

TEST(NudgerRules, AccessibleValueIsReadingSpaceUnit)
{
    EXPECT_EQ(NudgerRules::accessibleValueOf(250, 50, 600, QStringLiteral("W")), QStringLiteral("250 W"));
    // The space stays even when the unit is empty.
    EXPECT_EQ(NudgerRules::accessibleValueOf(60.7, 10, 600, QString()), QStringLiteral("60 "));
    EXPECT_EQ(NudgerRules::accessibleValueOf(notANumber, 10, 600, QStringLiteral("s")), QStringLiteral("10 s"));
}

TEST(NudgerRules, HoldingPlusRunsToTheBoundAndStops)
{
    double value = 50;
    int presses = 0;
    // The limit of 1000 turns a value that never reaches its bound into a failed check instead of
    // an endless loop.
    while (NudgerRules::canIncrementFrom(value, 50, 600) && presses < 1000) {
        value = NudgerRules::incrementedFrom(value, 7, 50, 600);
        ++presses;
    }
    EXPECT_EQ(value, 600);
    EXPECT_EQ(presses, 79); // 78 whole steps reach 596, the last one clamps
}

TEST(NudgerRules, ObjectNotifiesOnceAndTreatsNaNAsUnchanged)
{
    NudgerRules rules;
    QSignalSpy changed(&rules, &NudgerRules::changed);
    rules.setLower(50);
    rules.setUpper(600);
    rules.setStep(10);
    rules.setValue(notANumber);
    rules.setValue(notANumber);
    // One signal each for lower, upper, step and the first NaN; the second NaN adds none, though
    // NaN != NaN. This also needs the first three values to differ from the defaults.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(rules.reading(), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(rules.incremented(), 60);
    EXPECT_FALSE(rules.canDecrement());
}
