#include "GeneratorCore/Hue/HueStreamHeader.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int uuidLength = 36;
constexpr int areaIDOffset = 16;

bool isHexDigit(char16_t c)
{
    // Folding to lower case maps 'A'...'F' onto 'a'...'f' and nothing else onto them.
    const auto lower = static_cast<char16_t>(c | 0x20);
    return static_cast<unsigned>(c - u'0') < 10u || static_cast<unsigned>(lower - u'a') < 6u;
}

// The 8-4-4-4-12 form only: no braces, no missing hyphens, no surrounding space. Being ASCII, it is
// also exactly 36 bytes of UTF-8. Every unit is looked at, without a branch per unit.
bool isUuidText(QStringView text)
{
    if (text.size() != uuidLength)
        return false;
    const char16_t* units = text.utf16();
    bool valid = units[8] == u'-' && units[13] == u'-' && units[18] == u'-' && units[23] == u'-';
    for (const auto& [begin, end] : {std::pair{0, 8}, {9, 13}, {14, 18}, {19, 23}, {24, uuidLength}}) {
        for (int i = begin; i < end; ++i)
            valid &= isHexDigit(units[i]);
    }
    return valid;
}

} // namespace

std::optional<HueStreamHeader> HueStreamHeader::forArea(QStringView areaID)
{
    if (!isUuidText(areaID))
        return std::nullopt;
    HueStreamHeader header;
    // Protocol, version 2.0, sequence, two reserved bytes, colour space RGB, one reserved byte.
    constexpr char start[areaIDOffset] = {'H', 'u', 'e', 'S', 't', 'r', 'e', 'a', 'm', 0x02, 0x00, 0, 0, 0, 0, 0};
    std::copy(std::begin(start), std::end(start), header.m_bytes.begin());
    for (int i = 0; i < uuidLength; ++i)
        header.m_bytes[areaIDOffset + i] = static_cast<char>(areaID[i].unicode());
    return header;
}
