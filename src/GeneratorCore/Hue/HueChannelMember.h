#pragma once

#include "GeneratorCore/Hue/HueRef.h"

#include <QtGlobal>

#include <optional>

// One Entertainment service (and segment of it) that renders a channel.
struct HueChannelMember {
    HueRef service;
    std::optional<qint64> index;

    friend bool operator==(const HueChannelMember&, const HueChannelMember&) = default;
};
