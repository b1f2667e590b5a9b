/*
 * Looks up the blow-out's light level at chosen times and checks it against a fixed table. Every
 * row calls the same pure lookup, so rows share no state and can run in any order.
 */
#include "GeneratorCore/Generator/Blowout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

struct LevelCase {
    const char* name;
    double time;
    double level;
    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class BlowoutLevel : public testing::TestWithParam<LevelCase> {};

} // namespace

TEST_P(BlowoutLevel, IsAStepFunctionOverTheKeyframes)
{
    // Exact comparison works because a level is held unchanged from one keyframe to the next, with
    // no blending.
    EXPECT_EQ(Blowout::level(GetParam().time), GetParam().level);
}

// A keyframe counts from its own time: 0.159 s still gives 1.0, while 0.16 s gives 0.3. At 0.7 s
// the level set earlier, 0.9, still holds. Negative times, times from 2.0 s on, NaN and infinity
// are dark.
INSTANTIATE_TEST_SUITE_P(Table, BlowoutLevel,
                         testing::Values(LevelCase{"AtStart", 0.0, 1.0}, LevelCase{"JustBeforeFirstDip", 0.159, 1.0},
                                         LevelCase{"AtFirstDipAlready", 0.16, 0.3}, LevelCase{"BackUp", 0.28, 1.0},
                                         LevelCase{"DeepDip", 0.50, 0.08}, LevelCase{"BetweenKeyframes", 0.7, 0.9},
                                         LevelCase{"Dark", 0.80, 0.0}, LevelCase{"Flash", 0.93, 1.0},
                                         LevelCase{"Dim", 1.06, 0.35}, LevelCase{"Bright", 1.16, 0.95},
                                         LevelCase{"DarkAgain", 1.32, 0.0}, LevelCase{"Flare", 1.44, 0.7},
                                         LevelCase{"Ember", 1.53, 0.04}, LevelCase{"LastFlash", 1.66, 1.0},
                                         LevelCase{"JustBeforeTheEnd", 1.999, 1.0}, LevelCase{"AtTheEnd", 2.0, 0.0},
                                         LevelCase{"AfterTheEnd", 5.0, 0.0}, LevelCase{"BeforeTheStart", -0.01, 0.0},
                                         LevelCase{"NotANumber", std::nan(""), 0.0},
                                         LevelCase{"Infinite", std::numeric_limits<double>::infinity(), 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });
