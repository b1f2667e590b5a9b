/*
 * Computes the wobble as sums of two sines whose amplitude depends on the level. The static
 * functions do the work and return zero at once when the amplitude is zero; the two QML entry
 * points first turn an integer into a level, then call them.
 */
#include "Views/Kit/Shake.h"

#include <cmath>
#include <numbers>

double Shake::swingAmplitude(RattleLevel level, bool reduceMotion)
{
    if (reduceMotion)
        return 0;
    switch (level) {
    case RattleLevel::off:
        return 0;
    case RattleLevel::warning:
        return 2.5;
    case RattleLevel::meltdown:
        return 7;
    }
    // Reached only by a value outside the enumerators, which then stays still.
    return 0;
}

double Shake::offsetAmplitude(RattleLevel level, bool reduceMotion)
{
    if (reduceMotion)
        return 0;
    switch (level) {
    case RattleLevel::off:
        return 0;
    case RattleLevel::warning:
        return 2;
    case RattleLevel::meltdown:
        return 5;
    }
    return 0;
}

double Shake::swing(double t, RattleLevel level, bool reduceMotion)
{
    const double a = swingAmplitude(level, reduceMotion);
    if (a == 0)
        return 0;
    // The sines together stay within 1.4 * a: at most 3.5 degrees for warning, 9.8 for meltdown.
    const double degrees = a * std::sin(23 * t) + 0.4 * a * std::sin(57 * t);
    return degrees * std::numbers::pi / 180;
}

QSizeF Shake::offset(double t, RattleLevel level, bool reduceMotion)
{
    const double a = offsetAmplitude(level, reduceMotion);
    if (a == 0)
        return {0, 0};
    // Horizontal travel stays within 1.5 * a, vertical within 0.9 * a: 7.5 and 4.5 points at
    // meltdown. The axes use different frequencies, so the path is not a straight line.
    return {a * (std::sin(71 * t) + 0.5 * std::sin(113 * t)),
            0.6 * a * (std::sin(89 * t + 1) + 0.5 * std::sin(131 * t))};
}

double Shake::swingDegrees(double t, int level, bool reduceMotion) const
{
    // Must be tested before it is dereferenced: an unknown integer yields no level.
    const auto known = rattleLevelFromInt(level);
    return known ? swing(t, *known, reduceMotion) * 180 / std::numbers::pi : 0;
}

QSizeF Shake::offsetAt(double t, int level, bool reduceMotion) const
{
    const auto known = rattleLevelFromInt(level);
    return known ? offset(t, *known, reduceMotion) : QSizeF(0, 0);
}
