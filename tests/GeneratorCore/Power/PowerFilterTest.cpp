/*
 * Runs timed power samples through PowerFilter and checks both the returned and the held value
 * after each one. A Timeline is a whole history for one fresh filter, so what a sample should give
 * depends on the samples before it. After the first accepted sample, a later one moves the value
 * towards its watts by the share 1 - exp(-gap / smoothing), the gap being counted from the last
 * accepted time. The separate reset test shows that the value and that last time are both
 * forgotten.
 */
#include "GeneratorCore/Power/PowerFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const double oneTimeConstant = 1.0 - std::exp(-1.0); // the share of the way covered after one time constant

struct Sample {
    double watts;
    double time;
    double smoothing;
    double expected; // the value ingest returns and the filter holds afterwards
};

struct Timeline {
    std::string name;
    std::vector<Sample> samples;
};

// GoogleTest finds this overload through the namespace of Timeline, so a failure shows the row's
// name and not its raw bytes.
void PrintTo(const Timeline& t, std::ostream* os)
{
    *os << t.name;
}

class PowerFilterTimeline : public testing::TestWithParam<Timeline> {};

TEST_P(PowerFilterTimeline, FollowsTheSamples)
{
    PowerFilter filter;
    EXPECT_EQ(filter.value(), 0.0);
    // An ignored sample has to repeat the previous expected value; a time it wrongly left behind
    // shows only in a later sample.
    for (std::size_t i = 0; i < GetParam().samples.size(); ++i) {
        const Sample& s = GetParam().samples[i];
        SCOPED_TRACE(testing::Message() << "sample " << i << ": " << s.watts << " W at " << s.time << " s");
        EXPECT_NEAR(filter.ingest(s.watts, s.time, s.smoothing), s.expected, 1e-9);
        EXPECT_NEAR(filter.value(), s.expected, 1e-9);
    }
}

// In NaNTimeConstantChangesNothing the sample at 2.0 must not move the last time, or the one at
// 1.25 would count as earlier and be ignored. It is taken with a gap of 0.25, and 100 falls to
// about 36.8. With the times -1e308 and 1e308 the gap is infinite, and dividing it by an infinite
// smoothing would give NaN, yet the value has to hold.
INSTANTIATE_TEST_SUITE_P(
    Timelines, PowerFilterTimeline,
    testing::Values(
        Timeline{"FirstSampleIsTakenAsItIs", {{180, 10.0, 0.25, 180}}},
        Timeline{"NegativeWattsCountAsZero", {{-50, 10.0, 0.25, 0}, {-50, 10.25, 0.25, 0}}},
        Timeline{"OneTimeConstantCoversSixtyThreePercent",
                 {{0, 10.0, 0.25, 0}, {100, 10.25, 0.25, 100 * oneTimeConstant}}},
        Timeline{"SmoothingApproachesATarget",
                 {{0, 0.0, 1.0, 0},
                  {100, 1.0, 1.0, 100 * oneTimeConstant},
                  {100, 2.0, 1.0, 100 * (1 - std::exp(-2.0))},
                  {100, 4.0, 1.0, 100 * (1 - std::exp(-4.0))}}},
        // The ignored samples leave the time alone: the last step spans 0.25 s from the accepted one.
        Timeline{
            "SameOrEarlierTimeIsIgnored",
            {{0, 10.0, 0.25, 0}, {500, 10.0, 0.25, 0}, {500, 9.0, 0.25, 0}, {100, 10.25, 0.25, 100 * oneTimeConstant}}},
        Timeline{"ZeroTimeConstantTakesEverySample",
                 {{100, 1.0, 0, 100}, {250, 1.01, 0, 250}, {-20, 1.02, 0, 0}, {75, 1.03, -1, 75}}},
        Timeline{"NonFiniteSamplesChangeNothing",
                 {{nan, 1.0, 0.25, 0},
                  {100, inf, 0.25, 0},
                  {inf, 1.0, 0.25, 0},
                  {100, nan, 0.25, 0},
                  {100, 2.0, 0.25, 100}, // still the first accepted sample
                  {nan, 3.0, 0.25, 100},
                  {0, 2.25, 0.25, 100 * (1 - oneTimeConstant)}}},
        Timeline{"NaNTimeConstantChangesNothing",
                 {{100, 1.0, 0.25, 100}, {0, 2.0, nan, 100}, {0, 1.25, 0.25, 100 * (1 - oneTimeConstant)}}},
        Timeline{"InfiniteTimeConstantHoldsTheValue", {{100, 1.0, 0.25, 100}, {0, 2.0, inf, 100}}},
        // The gap between the two times overflows to infinity.
        Timeline{"InfiniteTimeConstantHoldsAcrossAnOverflowingGap", {{100, -1e308, 0.25, 100}, {0, 1e308, inf, 100}}},
        Timeline{"OverflowingGapTakesTheNewSample", {{100, -1e308, 0.25, 100}, {40, 1e308, 0.25, 40}}}),
    [](const testing::TestParamInfo<Timeline>& info) { return info.param.name; });

TEST(PowerFilter, ResetStartsAgainFromNothing)
{
    PowerFilter filter;
    filter.ingest(200, 100.0, 0.25);
    filter.ingest(100, 100.25, 0.25);
    filter.reset();
    EXPECT_EQ(filter.value(), 0.0);
    // No last time any more: an earlier time is accepted and taken unsmoothed.
    EXPECT_EQ(filter.ingest(50, 5.0, 0.25), 50.0);
    // The gap is 5.25 - 5.0 = 0.25, one time constant, so about 63.2 of the 100 W step are
    // covered: 113.2.
    EXPECT_NEAR(filter.ingest(150, 5.25, 0.25), 50 + 100 * oneTimeConstant, 1e-9);
}

} // namespace
