#pragma once

#include <array>

// The flicker of a bulb blowing out: a fixed sequence of levels over its first two seconds.
namespace Blowout {

struct Keyframe {
    double time;  // seconds since the blow-out began
    double level; // 0...1
};

// How long a blow-out lasts, in seconds.
inline constexpr double poof = 2.0;

inline constexpr std::array<Keyframe, 13> keyframes{{
    {0.00, 1.0},
    {0.16, 0.3},
    {0.28, 1.0},
    {0.50, 0.08},
    {0.62, 0.9},
    {0.80, 0.0},
    {0.93, 1.0},
    {1.06, 0.35},
    {1.16, 0.95},
    {1.32, 0.0},
    {1.44, 0.7},
    {1.53, 0.04},
    {1.66, 1.0},
}};

// The level of the last keyframe at or before t (no interpolation); 0 before the start, from poof on
// and for NaN.
double level(double t);

} // namespace Blowout
