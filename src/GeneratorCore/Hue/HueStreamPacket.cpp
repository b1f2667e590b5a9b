#include "GeneratorCore/Hue/HueStreamPacket.h"

#include <QtEndian>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#define GLOWMILL_PACKED_COLOUR 1
#include <emmintrin.h>
#endif

namespace {

// Each component goes on the wire as 0 when negative, 0xFFFF from 1 upwards, and in between as the
// nearest step, halves away from zero, exactly as std::round of the scaled value gives it: for a
// scaled value v >= 0 and m = floor(2v), which truncation gives exactly since doubling is exact,
// floor(v + 0.5) = (m + 1) / 2 in integers. Adding 0.5 in floating point is not exact in general:
// 0.49999999999999994 + 0.5 rounds up to 1.

#if defined(GLOWMILL_PACKED_COLOUR)

// All three components at once, red and green in one register and blue twice in another. Gives
// false, writing nothing, when a component is not finite.
bool writeColour(char* out, const RGB& colour)
{
    const __m128d redGreen = _mm_set_pd(colour.g, colour.r);
    const __m128d blue = _mm_set1_pd(colour.b);
    // x - x is 0 for a finite x and NaN otherwise, and NaN is unequal to everything.
    const __m128d zero = _mm_setzero_pd();
    const __m128d residue = _mm_add_pd(_mm_sub_pd(redGreen, redGreen), _mm_sub_pd(blue, blue));
    if (_mm_movemask_pd(_mm_cmpeq_pd(residue, zero)) != 0b11)
        return false;

    const auto twiceScaled = [zero](__m128d c) {
        const __m128d scaled = _mm_mul_pd(_mm_min_pd(_mm_max_pd(c, zero), _mm_set1_pd(1.0)), _mm_set1_pd(65535));
        return _mm_cvttpd_epi32(_mm_add_pd(scaled, scaled));
    };
    // Red, green, blue, blue as 32-bit lanes, each now in 0...65535.
    __m128i steps = _mm_unpacklo_epi64(twiceScaled(redGreen), twiceScaled(blue));
    steps = _mm_srli_epi32(_mm_add_epi32(steps, _mm_set1_epi32(1)), 1);
    // Big-endian within each lane's low 16 bits, then narrowed to 16-bit lanes; sign-extending first
    // keeps the signed narrowing from saturating.
    const __m128i swapped = _mm_or_si128(_mm_slli_epi32(steps, 8), _mm_srli_epi32(steps, 8));
    const __m128i narrowed = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(swapped, 16), 16), _mm_setzero_si128());
    // The low six bytes, little-endian, are red, green and blue in wire order.
    const auto bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(narrowed));
    std::memcpy(out, &bytes, 6);
    return true;
}

#else

std::uint16_t wireComponent(double component)
{
    const double scaled = std::min(std::max(component, 0.0), 1.0) * 65535;
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(scaled * 2) + 1) >> 1);
}

bool writeColour(char* out, const RGB& colour)
{
    if (!std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b))
        return false;
    for (const double component : {colour.r, colour.g, colour.b}) {
        const auto bigEndian = qToBigEndian(wireComponent(component));
        std::memcpy(out, &bigEndian, sizeof bigEndian);
        out += sizeof bigEndian;
    }
    return true;
}

#endif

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
        if (seen.test(id))
            return std::nullopt;
        seen.set(id);
        *out = static_cast<char>(id);
        if (!writeColour(out + 1, colour))
            return std::nullopt;
        out += channelSize;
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
