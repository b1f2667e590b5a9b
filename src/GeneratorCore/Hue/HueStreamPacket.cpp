#include "GeneratorCore/Hue/HueStreamPacket.h"

#include <QtEndian>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Clamped to 0...1 without a branch: the processor's own min and max where it has them. The caller
// has refused what is not finite.
double clampToUnit(double component)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_min_sd(_mm_max_sd(_mm_set_sd(component), _mm_setzero_pd()), _mm_set_sd(1.0)));
#else
    return std::min(std::max(component, 0.0), 1.0);
#endif
}

// 0 for a negative component, 0xFFFF from 1 upwards, in between the nearest step, halves away from
// zero, exactly as std::round of the scaled value gives it. For v >= 0 with m = floor(2v), which the
// truncation gives exactly since doubling is exact, floor(v + 0.5) = (m + 1) / 2 in integers. Adding
// 0.5 in floating point is not exact in general: 0.49999999999999994 + 0.5 rounds up to 1.
std::uint32_t wireComponent(double component)
{
    const double scaled = clampToUnit(component) * 65535;
    return (static_cast<std::uint32_t>(scaled * 2) + 1) >> 1;
}

char* writeComponent(char* out, double component)
{
    const auto bigEndian = qToBigEndian(static_cast<quint16>(wireComponent(component)));
    std::memcpy(out, &bigEndian, sizeof bigEndian);
    return out + sizeof bigEndian;
}

} // namespace

std::optional<QByteArray> HueStreamPacket::encode(const HueStreamHeader& header, std::uint8_t sequence,
                                                  std::span<const Channel> channels)
{
    if (channels.empty())
        return std::nullopt;

    QByteArray frame(headerSize + channelSize * static_cast<qsizetype>(channels.size()), Qt::Uninitialized);
    char* out = frame.data();
    std::memcpy(out, header.bytes().data(), headerSize);
    out[HueStreamHeader::sequenceOffset] = static_cast<char>(sequence);
    out += headerSize;

    // One pass both checks and writes; a refused frame only wastes its buffer.
    std::bitset<256> seen;
    for (const auto& [id, colour] : channels) {
        if (seen.test(id) || !std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b))
            return std::nullopt;
        seen.set(id);
        *out++ = static_cast<char>(id);
        out = writeComponent(out, colour.r);
        out = writeComponent(out, colour.g);
        out = writeComponent(out, colour.b);
    }
    return frame;
}

std::optional<QByteArray> HueStreamPacket::encode(QStringView areaID, std::uint8_t sequence,
                                                  std::span<const Channel> channels)
{
    const std::optional<HueStreamHeader> header = HueStreamHeader::forArea(areaID);
    if (!header)
        return std::nullopt;
    return encode(*header, sequence, channels);
}
