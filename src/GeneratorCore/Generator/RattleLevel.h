#pragma once

#include <optional>

// How hard the pedals should rattle; ordered by value.
enum class RattleLevel : int {
    off = 0,
    warning = 1,
    meltdown = 2,
};

// Absent for any value outside 0...2.
std::optional<RattleLevel> rattleLevelFromInt(int value);
