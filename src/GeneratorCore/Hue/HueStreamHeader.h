#pragma once

#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The first 52 bytes of every stream frame for one Entertainment area: "HueStream", version 2.0, a
// place for the sequence, the RGB colour space and the area id. The id is checked once, when the
// header is made for the area, so that a frame costs only the copy of these bytes.
class HueStreamHeader {
public:
    static constexpr int size = 52;
    static constexpr int sequenceOffset = 11;

    // Absent unless the id is a UUID in its 36-character 8-4-4-4-12 form, hex digits in either case;
    // the id is written as given, case included.
    static std::optional<HueStreamHeader> forArea(QStringView areaID);

    // The header with a zero sequence; the encoder writes each frame's own.
    const std::array<char, size>& bytes() const { return m_bytes; }

    friend bool operator==(const HueStreamHeader&, const HueStreamHeader&) = default;

private:
    HueStreamHeader() = default;

    std::array<char, size> m_bytes{};
};
