#pragma once

#include <QtGlobal>

#include <optional>

// Present on a gradient lamp; only its presence matters to the program.
struct HueGradient {
    std::optional<qint64> points_capable;

    friend bool operator==(const HueGradient&, const HueGradient&) = default;
};
