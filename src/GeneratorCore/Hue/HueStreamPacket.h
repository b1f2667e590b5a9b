#pragma once

#include "GeneratorCore/Hue/HueStreamHeader.h"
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

// "HueStream", version, sequence, colour space and the area id
inline constexpr int headerSize = HueStreamHeader::size;
inline constexpr int channelSize = 7; // id, then red, green and blue as 16-bit big-endian values

// The frame of headerSize + channelSize * n bytes, or absent when there is no channel, two channels
// share an id, or a component is not finite. Components above 1 are sent as 1 and negative ones as 0;
// the rest as the nearest of 0...65535, halves away from zero. The sequence is written unchanged.
std::optional<QByteArray> encode(const HueStreamHeader& header, std::uint8_t sequence,
                                 std::span<const Channel> channels);

// The same, checking the area id on every call: absent as well when HueStreamHeader refuses the id.
std::optional<QByteArray> encode(QStringView areaID, std::uint8_t sequence, std::span<const Channel> channels);

} // namespace HueStreamPacket
