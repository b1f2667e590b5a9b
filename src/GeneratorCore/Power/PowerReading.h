#pragma once

#include <optional>

// One decoded trainer sample.
struct PowerReading {
    double watts = 0.0;            // as decoded; may be negative
    std::optional<double> cadence; // revolutions per minute; absent when the payload has none

    bool operator==(const PowerReading&) const = default;
};
