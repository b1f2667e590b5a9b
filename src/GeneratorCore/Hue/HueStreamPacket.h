#pragma once

#include "GeneratorCore/Hue/RGB.h"

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

// The Entertainment stream message (version 2.0, RGB colour space): the payload of every datagram.
namespace HueStreamPacket {

// A channel id of the area and the colour it shows.
using Channel = std::pair<std::uint8_t, RGB>;

inline constexpr int headerSize = 52; // "HueStream", version, sequence, colour space and the area id
inline constexpr int channelSize = 7; // id, then red, green and blue as 16-bit big-endian values

// The frame of headerSize + channelSize * n bytes, or absent when the area id is not a UUID in its
// 36-character form, there is no channel, two channels share an id, or a component is not finite.
// Components above 1 are sent as 1 and negative ones as 0. The sequence is written unchanged.
std::optional<QByteArray> encode(QStringView areaID, std::uint8_t sequence, std::span<const Channel> channels);

} // namespace HueStreamPacket
