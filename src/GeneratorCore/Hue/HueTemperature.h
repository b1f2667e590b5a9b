#pragma once

#include <QtGlobal>

#include <optional>

// A lamp's colour temperature.
struct HueTemperature {
    std::optional<qint64> mirek;
    std::optional<bool> mirek_valid; // true while the lamp is in colour-temperature mode

    friend bool operator==(const HueTemperature&, const HueTemperature&) = default;
};
