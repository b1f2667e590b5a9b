#pragma once

// A channel's place in its Entertainment area's space.
struct HuePosition {
    double x = 0;
    double y = 0;
    double z = 0;

    friend bool operator==(const HuePosition&, const HuePosition&) = default;
};
