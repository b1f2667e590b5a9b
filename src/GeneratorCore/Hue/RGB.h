#pragma once

#include "GeneratorCore/Hue/HueXY.h"

// A lamp colour: three linear components, each meant to lie in 0...1.
struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    static const RGB warm; // the colour of a lamp the game drives
    static const RGB black;

    friend bool operator==(const RGB&, const RGB&) = default;

    // Each component multiplied by factor, not clamped.
    constexpr RGB scaled(double factor) const { return {r * factor, g * factor, b * factor}; }

    // The colour of a CIE 1931 point at a brightness in 0...1, normalised so that no component exceeds 1.
    // Every input, however damaged (out-of-range, huge or non-finite), gives finite components in 0...1.
    static RGB from(HueXY xy, double brightness);
};

inline constexpr RGB RGB::warm{1.0, 0.72, 0.39};
inline constexpr RGB RGB::black{0, 0, 0};
