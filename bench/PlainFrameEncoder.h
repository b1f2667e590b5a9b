#pragma once

#include "GeneratorCore/Hue/HueStreamHeader.h"
#include "GeneratorCore/Hue/HueStreamPacket.h"

#include <QByteArray>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

// The floor of a frame encode: the stream frame written as plainly as it can be, doing what every frame
// must (a fresh buffer, the header's 52 bytes, the sequence, per channel its id, the refusal of a shared
// id or a non-finite component, and three double-to-16-bit conversions) and nothing more.
namespace PlainFrameEncoder {

// The nearest step, halves up. Adding 0.5 rounds up a hair below a half too, where the encoder is
// exact; the frames the benchmarks compare have no such component.
inline std::uint16_t component(double c)
{
    return static_cast<std::uint16_t>(std::clamp(c, 0.0, 1.0) * 65535 + 0.5);
}

inline void put(char* out, std::uint16_t value)
{
    out[0] = static_cast<char>(value >> 8);
    out[1] = static_cast<char>(value);
}

[[gnu::noinline]] inline std::optional<QByteArray> encode(const HueStreamHeader& header, std::uint8_t sequence,
                                                          std::span<const HueStreamPacket::Channel> channels)
{
    if (channels.empty())
        return std::nullopt;
    QByteArray frame(HueStreamPacket::headerSize + HueStreamPacket::channelSize * qsizetype(channels.size()),
                     Qt::Uninitialized);
    char* out = frame.data();
    std::memcpy(out, header.bytes().data(), HueStreamPacket::headerSize);
    out[HueStreamHeader::sequenceOffset] = static_cast<char>(sequence);
    out += HueStreamPacket::headerSize;
    std::bitset<256> seen;
    for (const auto& [id, colour] : channels) {
        if (seen.test(id) || !std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b))
            return std::nullopt;
        seen.set(id);
        out[0] = static_cast<char>(id);
        put(out + 1, component(colour.r));
        put(out + 3, component(colour.g));
        put(out + 5, component(colour.b));
        out += HueStreamPacket::channelSize;
    }
    return frame;
}

} // namespace PlainFrameEncoder
