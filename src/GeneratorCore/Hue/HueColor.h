#pragma once

#include "GeneratorCore/Hue/HueXY.h"

// A lamp's colour point.
struct HueColor {
    HueXY xy;

    friend bool operator==(const HueColor&, const HueColor&) = default;
};
