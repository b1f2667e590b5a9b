/*
 * The single upper bound suffices because the enumerators run from 0 to 9 without gaps.
 */
#include "GeneratorCore/RoadFeel/TacxRoadSurface.h"

std::optional<TacxRoadSurface> tacxRoadSurfaceFromByte(std::uint8_t value)
{
    if (value > static_cast<std::uint8_t>(TacxRoadSurface::woodenBoards))
        return std::nullopt;
    return static_cast<TacxRoadSurface>(value);
}
