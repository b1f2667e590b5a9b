#pragma once

// A lamp's brightness as the Bridge gives it, percent 0...100.
struct HueDimming {
    double brightness = 0;

    friend bool operator==(const HueDimming&, const HueDimming&) = default;
};
