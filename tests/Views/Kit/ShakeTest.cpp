/*
 * Checks the wobble as a pure function of time, level and the reduce-motion flag, giving a swing
 * angle and an offset. A table sets the amplitude of each level and samples three seconds against
 * the bounds that follow from it. The other tests compare single moments with the written-out sine
 * sums, try the calls that take the level as a number, and make sure a frame allocates no memory.
 */
#include "Views/Kit/Shake.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace {

struct AmplitudeCase {
    const char* name;
    RattleLevel level;
    // In degrees, while Shake::swing returns radians; the tests convert with the constant below.
    double swing;
    double offset;
    friend void PrintTo(const AmplitudeCase& c, std::ostream* os) { *os << c.name; }
};

class ShakeAmplitudes : public testing::TestWithParam<AmplitudeCase> {};

constexpr double degrees = std::numbers::pi / 180;

} // namespace

TEST_P(ShakeAmplitudes, ByLevelAndZeroUnderReduceMotion)
{
    const auto& c = GetParam();
    EXPECT_EQ(Shake::swingAmplitude(c.level, false), c.swing);
    EXPECT_EQ(Shake::offsetAmplitude(c.level, false), c.offset);
    // The bounds are the sums of the sine amplitudes. For the swing, 2.5 + 1.0 is 1.4 times 2.5;
    // the width adds 1 + 0.5, and the height is 0.6 of that, hence 0.9. At meltdown this allows
    // 9.8 degrees, 7.5 across and 4.5 down. The 1e-12 leaves room for rounding.
    for (double t = 0; t < 3; t += 0.0137) {
        EXPECT_EQ(Shake::swing(t, c.level, true), 0) << t;
        EXPECT_EQ(Shake::offset(t, c.level, true), QSizeF(0, 0)) << t;
        // Within the stated bounds at every time.
        EXPECT_LE(std::fabs(Shake::swing(t, c.level, false)), 1.4 * c.swing * degrees + 1e-12) << t;
        const QSizeF offset = Shake::offset(t, c.level, false);
        EXPECT_LE(std::fabs(offset.width()), 1.5 * c.offset + 1e-12) << t;
        EXPECT_LE(std::fabs(offset.height()), 0.9 * c.offset + 1e-12) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShakeAmplitudes,
                         testing::Values(AmplitudeCase{"Off", RattleLevel::off, 0, 0},
                                         AmplitudeCase{"Warning", RattleLevel::warning, 2.5, 2},
                                         AmplitudeCase{"Meltdown", RattleLevel::meltdown, 7, 5}),
                         [](const auto& info) { return info.param.name; });

TEST(Shake, OffLevelIsStillEveryFrame)
{
    for (double t : {0.0, 0.1, 1.0, 12345.678, 7.9e8})
        EXPECT_EQ(Shake::swing(t, RattleLevel::off, false), 0);
}

TEST(Shake, FormulasAtKnownTimes)
{
    const QSizeF atZero = Shake::offset(0, RattleLevel::meltdown, false);
    EXPECT_DOUBLE_EQ(atZero.width(), 0);
    // At time zero only the term with a phase of 1 is left: 0.6 * 5 * sin(1), about 2.524. So the
    // height does not start at zero, unlike the width.
    EXPECT_NEAR(atZero.height(), 3 * std::sin(1.0), 1e-12);
    EXPECT_NEAR(atZero.height(), 2.524, 5e-4);

    const double t = 0.05;
    const double swingDegrees = 2.5 * std::sin(23 * t) + 1.0 * std::sin(57 * t);
    EXPECT_NEAR(Shake::swing(t, RattleLevel::warning, false), swingDegrees * degrees, 1e-12);
    const QSizeF offset = Shake::offset(t, RattleLevel::warning, false);
    EXPECT_NEAR(offset.width(), 2 * (std::sin(71 * t) + 0.5 * std::sin(113 * t)), 1e-12);
    EXPECT_NEAR(offset.height(), 1.2 * (std::sin(89 * t + 1) + 0.5 * std::sin(131 * t)), 1e-12);
}

TEST(Shake, QmlCallsTakeTheLevelAsANumberAndGiveDegrees)
{
    const Shake shake;
    // Level 1 is warning and 2 is meltdown, so the order of the enumerators matters to QML
    // callers.
    EXPECT_NEAR(shake.swingDegrees(0.05, 1, false), Shake::swing(0.05, RattleLevel::warning, false) / degrees, 1e-12);
    EXPECT_EQ(shake.offsetAt(0, 2, false), Shake::offset(0, RattleLevel::meltdown, false));
    // No such level: no wobble rather than a guess.
    EXPECT_EQ(shake.swingDegrees(0.05, 3, false), 0);
    EXPECT_EQ(shake.offsetAt(0.05, -1, false), QSizeF(0, 0));
}

TEST(Shake, EveryFrameAllocatesNothing)
{
    double sum = 0;
    // Counted over 600 frames, ten seconds at 60 per second. The checks wait until after the loop,
    // because assertions may allocate, and the sum keeps the results in use so that the calls are
    // not optimised away.
    const AllocationCounter counter;
    for (int frame = 0; frame < 600; ++frame) {
        const double t = frame / 60.0;
        for (RattleLevel level : {RattleLevel::off, RattleLevel::warning, RattleLevel::meltdown}) {
            sum += Shake::swing(t, level, false);
            sum += Shake::offset(t, level, false).width();
        }
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}
