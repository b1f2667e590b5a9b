#include "GeneratorCore/Hue/RGB.h"

#include <algorithm>
#include <cmath>

namespace {

// Brightness outside 0...1 (a damaged snapshot, a tampered record) is held to that range; not a number
// counts as dark.
double clampedBrightness(double brightness)
{
    if (std::isnan(brightness))
        return 0;
    return std::clamp(brightness, 0.0, 1.0);
}

double positivePart(double component)
{
    return component > 0 ? component : 0;
}

} // namespace

RGB RGB::from(HueXY xy, double brightness)
{
    const double Y = clampedBrightness(brightness);
    // A point that is no colour (y not above zero, or not a number) shows the game's warm white.
    if (!(xy.y > 0))
        return warm.scaled(Y);

    const double X = xy.x * Y / xy.y;
    const double Z = (1 - xy.x - xy.y) * Y / xy.y;

    // XYZ to the lamps' wide-gamut linear RGB; no gamma step, the stream takes linear components. A
    // component that is not a number (an x that is not one, an infinite y) becomes 0 like a negative one.
    const double r = positivePart(1.656492 * X - 0.354851 * Y - 0.255038 * Z);
    const double g = positivePart(-0.707196 * X + 1.655397 * Y + 0.036152 * Z);
    const double b = positivePart(0.051713 * X - 0.121364 * Y + 1.011530 * Z);

    // A huge point, or a y so close to zero that X and Z overflow, would leave infinity over infinity
    // below: there is no usable colour in it.
    if (std::isinf(r) || std::isinf(g) || std::isinf(b))
        return warm.scaled(Y);

    const double m = std::max({1.0, r, g, b});
    return {r / m, g / m, b / m};
}
