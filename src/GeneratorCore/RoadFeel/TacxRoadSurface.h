#pragma once

#include <cstdint>
#include <optional>

// The road surfaces a Tacx trainer can simulate, by their wire value.
enum class TacxRoadSurface : std::uint8_t {
    none = 0,
    concretePlates = 1,
    cattleGrid = 2,
    cobblestonesHard = 3,
    cobblestonesSoft = 4,
    brickRoad = 5,
    offRoad = 6,
    gravel = 7,
    ice = 8,
    woodenBoards = 9,
};

// Absent for any value above 9.
std::optional<TacxRoadSurface> tacxRoadSurfaceFromByte(std::uint8_t value);
