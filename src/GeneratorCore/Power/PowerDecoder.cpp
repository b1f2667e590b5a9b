/*
 * Decodes two kinds of binary payload into a PowerReading, with an empty result when the payload
 * is too short. cyclingPower reads power at a fixed place. indoorBike has to walk the fields its
 * flags announce, in wire order, because each one present shifts those behind it.
 */
#include "GeneratorCore/Power/PowerDecoder.h"

#include <cstdint>

namespace {

// Little-endian 16-bit value at offset; the caller has checked that two bytes are there.
std::uint16_t readU16(QByteArrayView payload, qsizetype offset)
{
    // Both bytes are made unsigned before they are joined, as a negative char would sign-extend
    // and spoil the high byte. Bytes 0x2C 0x01 give 300.
    const auto low = static_cast<std::uint8_t>(payload[offset]);
    const auto high = static_cast<std::uint8_t>(payload[offset + 1]);
    return static_cast<std::uint16_t>(low | (high << 8));
}

// The wire value is two's complement: 0xFFFF is -1 W, never 65535 W.
std::int16_t readS16(QByteArrayView payload, qsizetype offset)
{
    return static_cast<std::int16_t>(readU16(payload, offset));
}

namespace IndoorBikeFlag {
constexpr std::uint8_t moreData = 1u << 0; // clear: the instantaneous speed is present
constexpr std::uint8_t averageSpeed = 1u << 1;
constexpr std::uint8_t cadence = 1u << 2;
constexpr std::uint8_t averageCadence = 1u << 3;
constexpr std::uint8_t totalDistance = 1u << 4;
constexpr std::uint8_t resistanceLevel = 1u << 5;
constexpr std::uint8_t power = 1u << 6;
} // namespace IndoorBikeFlag

constexpr std::uint16_t cadenceNotAvailable = 0xFFFF;
constexpr std::uint16_t powerNotAvailable = 0x7FFF;

} // namespace

namespace PowerDecoder {

std::optional<PowerReading> cyclingPower(QByteArrayView payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    return PowerReading{static_cast<double>(readS16(payload, 2)), std::nullopt};
}

std::optional<PowerReading> indoorBike(QByteArrayView payload)
{
    if (payload.size() < 2)
        return std::nullopt;
    const auto flags = static_cast<std::uint8_t>(payload[0]);
    const qsizetype size = payload.size();
    // Fields start after two flag bytes, of which only the first matters up to power. With flags
    // 0x44, speed is at 2, cadence at 4 and power at 6, so eight bytes are needed.
    qsizetype offset = 2;

    // Skips a field of the given size, or reports that the payload ends inside it.
    const auto skip = [&](qsizetype fieldSize) {
        offset += fieldSize;
        return offset <= size;
    };

    if (!(flags & IndoorBikeFlag::moreData) && !skip(2))
        return std::nullopt;
    if ((flags & IndoorBikeFlag::averageSpeed) && !skip(2))
        return std::nullopt;

    std::optional<double> cadence;
    if (flags & IndoorBikeFlag::cadence) {
        if (offset + 2 > size)
            return std::nullopt;
        const std::uint16_t raw = readU16(payload, offset);
        // The wire counts half steps, so 181 reads as 90.5. The unavailable mark leaves cadence
        // empty, but its two bytes are still passed over.
        if (raw != cadenceNotAvailable)
            cadence = raw * 0.5;
        offset += 2;
    }

    if ((flags & IndoorBikeFlag::averageCadence) && !skip(2))
        return std::nullopt;
    if ((flags & IndoorBikeFlag::totalDistance) && !skip(3))
        return std::nullopt;
    if ((flags & IndoorBikeFlag::resistanceLevel) && !skip(2))
        return std::nullopt;

    if (!(flags & IndoorBikeFlag::power) || offset + 2 > size)
        return std::nullopt;
    // The mark is tested before conversion, as it would otherwise read as 32767 W.
    if (readU16(payload, offset) == powerNotAvailable)
        return std::nullopt;
    return PowerReading{static_cast<double>(readS16(payload, offset)), cadence};
}

} // namespace PowerDecoder
