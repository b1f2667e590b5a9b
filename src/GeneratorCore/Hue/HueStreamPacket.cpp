#include "GeneratorCore/Hue/HueStreamPacket.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

constexpr int uuidLength = 36;

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The 8-4-4-4-12 form only: no braces, no missing hyphens, no surrounding space. Being ASCII, it is
// also exactly 36 bytes of UTF-8.
bool isUuidText(QStringView text)
{
    if (text.size() != uuidLength)
        return false;
    for (int i = 0; i < uuidLength; ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? c != u'-' : !isHexDigit(c))
            return false;
    }
    return true;
}

bool hasDistinctIDs(std::span<const HueStreamPacket::Channel> channels)
{
    std::bitset<256> seen;
    for (const auto& [id, colour] : channels) {
        if (seen.test(id))
            return false;
        seen.set(id);
    }
    return true;
}

bool isFinite(const RGB& colour)
{
    return std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b);
}

char* writeComponent(char* out, double component)
{
    // Halves round away from zero; 1.0 and above give 0xFFFF.
    const auto value = component < 0 ? 0u : static_cast<unsigned>(std::round(std::min(component, 1.0) * 65535));
    *out++ = static_cast<char>(value >> 8);
    *out++ = static_cast<char>(value & 0xFF);
    return out;
}

} // namespace

std::optional<QByteArray> HueStreamPacket::encode(QStringView areaID, std::uint8_t sequence,
                                                  std::span<const Channel> channels)
{
    if (!isUuidText(areaID) || channels.empty() || !hasDistinctIDs(channels))
        return std::nullopt;
    for (const auto& channel : channels) {
        if (!isFinite(channel.second))
            return std::nullopt;
    }

    QByteArray frame(headerSize + channelSize * static_cast<qsizetype>(channels.size()), Qt::Uninitialized);
    char* out = frame.data();
    constexpr char protocol[] = {'H', 'u', 'e', 'S', 't', 'r', 'e', 'a', 'm', 0x02, 0x00};
    for (char c : protocol)
        *out++ = c;
    *out++ = static_cast<char>(sequence);
    *out++ = 0x00; // reserved
    *out++ = 0x00;
    *out++ = 0x00; // colour space: RGB
    *out++ = 0x00; // reserved
    for (int i = 0; i < uuidLength; ++i)
        *out++ = static_cast<char>(areaID[i].unicode()); // as the caller wrote it, case included
    for (const auto& [id, colour] : channels) {
        *out++ = static_cast<char>(id);
        out = writeComponent(out, colour.r);
        out = writeComponent(out, colour.g);
        out = writeComponent(out, colour.b);
    }
    return frame;
}
