/*
 * Turns a plain number into a RattleLevel, checking the range before the cast.
 */
#include "GeneratorCore/Generator/RattleLevel.h"

std::optional<RattleLevel> rattleLevelFromInt(int value)
{
    if (value < 0 || value > 2)
        return std::nullopt;
    return static_cast<RattleLevel>(value);
}
