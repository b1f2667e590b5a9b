/*
 * Pins the integers behind the rattle levels, 0 to 2 in rising order, and that the numbers just
 * outside give no level instead of being clamped.
 */
#include "GeneratorCore/Generator/RattleLevel.h"

#include <gtest/gtest.h>

TEST(RattleLevel, BuiltFromItsIntegerValueOnly)
{
    EXPECT_EQ(rattleLevelFromInt(0), RattleLevel::off);
    EXPECT_EQ(rattleLevelFromInt(1), RattleLevel::warning);
    EXPECT_EQ(rattleLevelFromInt(2), RattleLevel::meltdown);
    EXPECT_EQ(rattleLevelFromInt(-1), std::nullopt);
    EXPECT_EQ(rattleLevelFromInt(3), std::nullopt);
    EXPECT_LT(RattleLevel::off, RattleLevel::warning);
    EXPECT_LT(RattleLevel::warning, RattleLevel::meltdown);
}
