#pragma once

#include "GeneratorCore/Generator/RattleLevel.h"
#include "GeneratorCore/RoadFeel/TacxRoadSurface.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// Builds the ANT acknowledged-data message that carries a Tacx road-surface page, written to a Tacx
// trainer's FE-C characteristic to make the pedals rattle.
namespace FECRoadFeel {

constexpr std::uint8_t maximumIntensity = 60;

using Page = std::array<std::uint8_t, 8>;
using Frame = std::array<std::uint8_t, 13>;

TacxRoadSurface surface(RattleLevel level);

// 0 for off or a non-finite strength; otherwise at least 5, at most 36 for a warning and 60 for a meltdown.
std::uint8_t intensity(RattleLevel level, double strength);

// The intensity is 0 on no surface and is capped at maximumIntensity.
Page page(TacxRoadSurface surface, std::uint8_t intensity);

// Absent unless the page has exactly 8 bytes.
std::optional<Frame> frame(std::span<const std::uint8_t> page);

// The frame of the page for the level's surface and intensity; two commands are the same exactly when
// their frames are equal.
Frame command(RattleLevel level, double strength);

} // namespace FECRoadFeel
