#pragma once

#include "GeneratorCore/Power/PowerReading.h"

#include <QByteArrayView>

#include <optional>

// Decoders of Bluetooth LE power notifications. Each gives an absent reading for a payload that is too
// short, lacks the power field or marks the power as not available; none reads past the payload's end.
namespace PowerDecoder {

// Cycling Power Measurement (0x2A63): instantaneous power at bytes 2-3; the flags are not consulted.
std::optional<PowerReading> cyclingPower(QByteArrayView payload);

// Indoor Bike Data (0x2AD2): walks the optional fields that precede the power, as its flags announce them.
std::optional<PowerReading> indoorBike(QByteArrayView payload);

} // namespace PowerDecoder
