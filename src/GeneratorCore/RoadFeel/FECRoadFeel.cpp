/*
 * Maps a rattle level and a strength to a surface and an intensity, packs both into an 8-byte page
 * and wraps that page in a 13-byte ANT message. command() runs this whole path, while frame()
 * joins it at the last step with a page supplied by the caller. Nothing is kept between calls, so
 * equal arguments give equal frames.
 */
#include "GeneratorCore/RoadFeel/FECRoadFeel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint8_t roadSurfacePageNumber = 0xFC;
constexpr std::uint8_t minimumIntensity = 5; // below this the pedals do not rattle noticeably
constexpr double warningScale = 36.0;
constexpr double meltdownScale = 60.0;

// ANT serial message header: sync, payload length (channel and 8 data bytes), acknowledged data, channel.
constexpr std::array<std::uint8_t, 4> frameHeader{0xA4, 0x09, 0x4F, 0x05};

FECRoadFeel::Frame frameOf(std::span<const std::uint8_t, 8> page)
{
    FECRoadFeel::Frame result{};
    std::copy(frameHeader.begin(), frameHeader.end(), result.begin());
    std::copy(page.begin(), page.end(), result.begin() + frameHeader.size());
    std::uint8_t checksum = 0;
    // Stops before the last byte: the checksum is the XOR of bytes 0 to 11, sync byte included,
    // and goes into byte 12.
    for (std::size_t i = 0; i + 1 < result.size(); ++i)
        checksum ^= result[i];
    result.back() = checksum;
    return result;
}

} // namespace

namespace FECRoadFeel {

TacxRoadSurface surface(RattleLevel level)
{
    switch (level) {
    case RattleLevel::warning:
        return TacxRoadSurface::cobblestonesSoft;
    case RattleLevel::meltdown:
        return TacxRoadSurface::cobblestonesHard;
    case RattleLevel::off:
        break;
    }
    return TacxRoadSurface::none;
}

std::uint8_t intensity(RattleLevel level, double strength)
{
    // NaN would pass through the clamps below, and converting it to an integer is undefined.
    if (!std::isfinite(strength))
        return 0;
    double scale = 0;
    switch (level) {
    case RattleLevel::warning:
        scale = warningScale;
        break;
    case RattleLevel::meltdown:
        scale = meltdownScale;
        break;
    case RattleLevel::off:
        return 0;
    }
    if (scale == 0) // a value outside the enumeration rattles nothing
        return 0;
    // Rounded first, then raised to the minimum: a warning at 0.5 gives 18, while 0.1 gives 3.6,
    // rounded to 4 and lifted to 5. Strength 0 also ends at 5.
    const double scaled = std::round(std::clamp(strength, 0.0, 1.0) * scale);
    return static_cast<std::uint8_t>(std::clamp(scaled, double(minimumIntensity), double(maximumIntensity)));
}

Page page(TacxRoadSurface surface, std::uint8_t intensity)
{
    Page result{};
    result[0] = roadSurfacePageNumber;
    result[5] = static_cast<std::uint8_t>(surface);
    result[6] = surface == TacxRoadSurface::none ? 0 : std::min(intensity, maximumIntensity);
    return result;
}

std::optional<Frame> frame(std::span<const std::uint8_t> page)
{
    if (page.size() != std::tuple_size_v<Page>)
        return std::nullopt;
    // first<8>() requires at least 8 bytes, which the size check above guarantees.
    return frameOf(page.first<8>());
}

Frame command(RattleLevel level, double strength)
{
    return frameOf(page(surface(level), intensity(level, strength)));
}

} // namespace FECRoadFeel
