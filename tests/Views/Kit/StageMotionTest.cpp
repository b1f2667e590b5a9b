#include "Views/Kit/StageMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Where a critically damped spring of `response` seconds, released from rest, stands after `t` s.
double dampedSpring(double response, double t)
{
    const double omega = 2 * std::numbers::pi / response;
    return 1 - (1 + omega * t) * std::exp(-omega * t);
}

TEST(StageMotion, TheSpringIsCriticallyDampedWithItsResponse)
{
    for (const double response : {StageMotion::layoutResponse, StageMotion::countdownResponse}) {
        SCOPED_TRACE(response);
        const double length = StageMotion::springMilliseconds(response) / 1000.0;
        // It ends where less than half a percent of the way is left.
        EXPECT_NEAR(1 - dampedSpring(response, length), StageMotion::springRemainder, 1e-4);
        // Along the way it follows the spring, stretched only by that remainder.
        for (const double t : {0.02, 0.05, 0.1, 0.2, 0.3}) {
            SCOPED_TRACE(t);
            EXPECT_NEAR(StageMotion::springProgress(t / length), dampedSpring(response, t) / 0.995, 2e-3);
        }
    }
    EXPECT_EQ(StageMotion::springMilliseconds(0.35), 414);
    EXPECT_EQ(StageMotion::springMilliseconds(0.3), 355);
}

TEST(StageMotion, TheSpringRisesFromRestToItsEndWithoutOvershoot)
{
    const QEasingCurve spring = StageMotion::springCurve();
    EXPECT_EQ(spring.valueForProgress(0), 0);
    EXPECT_EQ(spring.valueForProgress(1), 1);
    // From rest: it starts slowly.
    EXPECT_LT(spring.valueForProgress(0.01), 0.01);
    double last = 0;
    for (int step = 1; step <= 1000; ++step) {
        const double value = spring.valueForProgress(step / 1000.0);
        ASSERT_GE(value, last) << "at " << step / 1000.0;
        ASSERT_LE(value, 1.0) << "at " << step / 1000.0;
        last = value;
    }
}

TEST(StageMotion, LengthsOutOfReachGiveNoMotion)
{
    EXPECT_EQ(StageMotion::springMilliseconds(0), 0);
    EXPECT_EQ(StageMotion::springMilliseconds(-1), 0);
    EXPECT_EQ(StageMotion::springMilliseconds(std::nan("")), 0);
    EXPECT_EQ(StageMotion::springProgress(-0.5), 0);
    EXPECT_EQ(StageMotion::springProgress(1.5), 1);
    EXPECT_EQ(StageMotion::springProgress(std::nan("")), 0);
}

TEST(StageMotion, TheEaseOutIsTheUsualCurve)
{
    const QEasingCurve ease = StageMotion::easeOutCurve();
    EXPECT_EQ(ease.valueForProgress(0), 0);
    EXPECT_NEAR(ease.valueForProgress(1), 1, 1e-9);
    // The cubic Bézier (0, 0) (0.58, 1): fast at first, then gently in.
    EXPECT_NEAR(ease.valueForProgress(0.5), 0.6846, 2e-3);
    EXPECT_GT(ease.valueForProgress(0.25), 0.25);
}

} // namespace
