#pragma once

// A CIE 1931 chromaticity point, as the Bridge gives a lamp's colour.
struct HueXY {
    double x = 0;
    double y = 0;

    friend bool operator==(const HueXY&, const HueXY&) = default;
};
