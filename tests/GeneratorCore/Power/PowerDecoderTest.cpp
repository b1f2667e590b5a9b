/*
 * Checks how PowerDecoder reads watts and cadence from two Bluetooth payloads, Cycling Power
 * Measurement and Indoor Bike Data. In the first, the power has a fixed place; in the second, flag
 * bits decide which fields come before it, so the decoder must walk over them. Tables of
 * hand-written payloads cover values, sentinels and cut-off input, then a builder generates each
 * flag combination that moves the power. A payload without a usable power gives an empty optional,
 * while a missing cadence leaves the reading valid.
 */
#include "GeneratorCore/Power/PowerDecoder.h"
#include "support/AllocationCounter.h"

#include "PowerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
    std::string name;
    QByteArray payload;
    // Empty when the payload must give no reading at all, which differs from a reading that lacks
    // only its cadence.
    std::optional<PowerReading> expected;
};

// Adds the payload in hex, so a failing case can be followed byte by byte from the test output.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.payload.toHex(' ').toStdString();
}

std::string caseName(const testing::TestParamInfo<DecodeCase>& info)
{
    return info.param.name;
}

// Leaving out the second argument expects an absent cadence, which is not the same as a cadence of
// 0.
PowerReading reading(double watts, std::optional<double> cadence = std::nullopt)
{
    return {watts, cadence};
}

// --- Cycling Power Measurement ---

class CyclingPower : public testing::TestWithParam<DecodeCase> {};

TEST_P(CyclingPower, Decodes)
{
    EXPECT_EQ(PowerDecoder::cyclingPower(GetParam().payload), GetParam().expected);
}

// The power is a signed 16-bit number, low byte first, at offset 2: 2C 01 is 0x012C = 300 and 00
// 80 is -32768. The flags before it are not consulted, and 0x7FFF is an ordinary value here,
// unlike in Indoor Bike Data.
INSTANTIATE_TEST_SUITE_P(
    Payloads, CyclingPower,
    testing::Values(DecodeCase{"ThreeHundredWatts", bytes({0x00, 0x00, 0x2C, 0x01}), reading(300)},
                    DecodeCase{"AllOnesIsMinusOneWatt", bytes({0x00, 0x00, 0xFF, 0xFF}), reading(-1)},
                    DecodeCase{"MostNegativePower", bytes({0x00, 0x00, 0x00, 0x80}), reading(-32768)},
                    DecodeCase{"LargestPower", bytes({0x00, 0x00, 0xFF, 0x7F}), reading(32767)},
                    DecodeCase{"FlagsAndLaterFieldsIgnored", bytes({0xFF, 0xFF, 0x2C, 0x01, 0x10, 0x20, 0x30}),
                               reading(300)},
                    DecodeCase{"ThreeBytesIsAbsent", bytes({0x00, 0x00, 0x2C}), std::nullopt},
                    DecodeCase{"EmptyIsAbsent", QByteArray(), std::nullopt}),
    caseName);

// --- Indoor Bike Data ---

class IndoorBike : public testing::TestWithParam<DecodeCase> {};

TEST_P(IndoorBike, Decodes)
{
    EXPECT_EQ(PowerDecoder::indoorBike(GetParam().payload), GetParam().expected);
}

// In the first case 44 00 are the flags, E8 03 the speed, B4 00 the cadence (180 half turns, so 90
// rpm) and C8 00 the power of 200 watts. A clear bit 0 means that the speed is present. A cadence
// of 0xFFFF only drops the cadence, while a power of 0x7FFF drops the whole reading. In the
// longest layout the power starts at offset 15, after the flags and 13 bytes of fields.
INSTANTIATE_TEST_SUITE_P(
    Payloads, IndoorBike,
    testing::Values(
        DecodeCase{"SpeedCadencePower", bytes({0x44, 0x00, 0xE8, 0x03, 0xB4, 0x00, 0xC8, 0x00}), reading(200, 90)},
        DecodeCase{"CadenceNotAvailable", bytes({0x44, 0x00, 0xE8, 0x03, 0xFF, 0xFF, 0xC8, 0x00}), reading(200)},
        DecodeCase{"PowerNotAvailableIsAbsent", bytes({0x44, 0x00, 0xE8, 0x03, 0xB4, 0x00, 0xFF, 0x7F}), std::nullopt},
        DecodeCase{"NegativePowerKeepsItsSign", bytes({0x44, 0x00, 0xE8, 0x03, 0xB4, 0x00, 0xFF, 0xFF}),
                   reading(-1, 90)},
        DecodeCase{"MostNegativePowerIsNotUnavailable", bytes({0x40, 0x00, 0xE8, 0x03, 0x00, 0x80}), reading(-32768)},
        DecodeCase{"HalfRpmCadence", bytes({0x45, 0x00, 0xB5, 0x00, 0x64, 0x00}), reading(100, 90.5)},
        DecodeCase{"PowerOnlyWithoutSpeed", bytes({0x41, 0x00, 0xC8, 0x00}), reading(200)},
        DecodeCase{"AverageSpeedAlone", bytes({0x43, 0x00, 0x11, 0x11, 0xC8, 0x00}), reading(200)},
        DecodeCase{"AverageCadenceAlone", bytes({0x49, 0x00, 0x11, 0x11, 0xC8, 0x00}), reading(200)},
        DecodeCase{"TotalDistanceIsThreeBytes", bytes({0x51, 0x00, 0x11, 0x11, 0x11, 0xC8, 0x00}), reading(200)},
        DecodeCase{"ResistanceLevelAlone", bytes({0x61, 0x00, 0x11, 0x11, 0xC8, 0x00}), reading(200)},
        DecodeCase{"EveryFieldBeforePower",
                   bytes({0x7E, 0x00, 0xE8, 0x03, 0xD0, 0x07, 0xB4, 0x00, 0xB0, 0x00, 0x01, 0x02, 0x03, 0x05, 0x00,
                          0xFA, 0x00}),
                   reading(250, 90)},
        DecodeCase{"FieldsAfterPowerIgnored",
                   bytes({0xC4, 0x1F, 0xE8, 0x03, 0xB4, 0x00, 0xC8, 0x00, 0x10, 0x00, 0x20, 0x30, 0x40}),
                   reading(200, 90)},
        DecodeCase{"HighFlagByteNotConsulted", bytes({0x44, 0xFF, 0xE8, 0x03, 0xB4, 0x00, 0xC8, 0x00}),
                   reading(200, 90)},
        DecodeCase{"SpeedDoesNotFit", bytes({0x40, 0x00, 0xE8}), std::nullopt},
        DecodeCase{"NoPowerFlagIsAbsent", bytes({0x01, 0x00}), std::nullopt},
        DecodeCase{"SpeedWithoutPowerIsAbsent", bytes({0x00, 0x00, 0xE8, 0x03, 0xC8, 0x00}), std::nullopt},
        DecodeCase{"CadenceCutShort", bytes({0x45, 0x00, 0xB4}), std::nullopt},
        DecodeCase{"EndsInsideTotalDistance", bytes({0x51, 0x00, 0x11, 0x11}), std::nullopt},
        DecodeCase{"PowerCutShort", bytes({0x44, 0x00, 0xE8, 0x03, 0xB4, 0x00, 0xC8}), std::nullopt},
        DecodeCase{"FlagsOnlyWithPowerIsAbsent", bytes({0x41, 0x00}), std::nullopt},
        DecodeCase{"OneByteIsAbsent", bytes({0x44}), std::nullopt},
        DecodeCase{"EmptyIsAbsent", QByteArray(), std::nullopt}),
    caseName);

// Builds an Indoor Bike Data payload field by field for a set of flag bits, with power 0x0123 and cadence
// raw 0x00B4 (90 rpm); every other field is filled with 0xEE so that a wrong offset lands on it.
QByteArray indoorBikePayload(std::uint8_t flags)
{
    // The fields must be appended in the order in which the decoder walks them, since only their
    // sizes and sequence fix the offset of the power.
    QByteArray payload;
    payload.append(static_cast<char>(flags));
    payload.append('\0');
    const auto filler = [&](int size) { payload.append(QByteArray(size, static_cast<char>(0xEE))); };
    // This bit works the other way round from the rest: the field is there when the bit is clear.
    if (!(flags & 0x01))
        filler(2);
    if (flags & 0x02)
        filler(2);
    if (flags & 0x04)
        payload.append(bytes({0xB4, 0x00}));
    if (flags & 0x08)
        filler(2);
    // The one field of three bytes, which shifts what follows by an odd amount; a decoder that
    // assumed two would read the power one byte early.
    if (flags & 0x10)
        filler(3);
    if (flags & 0x20)
        filler(2);
    // Added whatever the flags say, so the caller must set 0x40 for a payload that announces its
    // power. It comes last, so removing one byte cuts into the power itself.
    payload.append(bytes({0x23, 0x01}));
    return payload;
}

// Every combination of the six flags that move the power's offset.
TEST(IndoorBikeOffsets, EveryFlagCombinationFindsThePowerAndNeedsEveryByte)
{
    for (int bits = 0; bits < 64; ++bits) {
        // The loop counts through bits 0 to 5, and 0x40 is set each time to announce the power.
        // Payloads range from 4 bytes, with no other field, to 17 with all of them.
        const auto flags = static_cast<std::uint8_t>(bits | 0x40);
        const QByteArray payload = indoorBikePayload(flags);
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << int(flags));

        const std::optional<double> cadence = (flags & 0x04) ? std::optional(90.0) : std::nullopt;
        EXPECT_EQ(PowerDecoder::indoorBike(payload), reading(0x0123, cadence));
        // One byte less leaves half of the power, and a partial value must not be returned.
        EXPECT_EQ(PowerDecoder::indoorBike(payload.chopped(1)), std::nullopt);
        // The same layout without the power flag has no reading, even with bytes to spare.
        QByteArray withoutPower = payload;
        // Only the flag changes; the power's bytes stay in place, so a decoder that read them
        // without checking the flag would be caught.
        withoutPower[0] = static_cast<char>(flags & ~0x40);
        EXPECT_EQ(PowerDecoder::indoorBike(withoutPower + bytes({0x10, 0x00})), std::nullopt);
    }
}

TEST(IndoorBikeSpeed, EveryFieldPresentDecodesWithoutAllocating)
{
    const QByteArray payload = indoorBikePayload(0x7E);
    // Made after the payload, so that only allocations during decoding count.
    AllocationCounter counter;
    double total = 0;
    for (int i = 0; i < 1000; ++i) {
        if (const auto decoded = PowerDecoder::indoorBike(payload))
            total += decoded->watts + decoded->cadence.value_or(0);
    }
    EXPECT_EQ(counter.count(), 0u);
    // The sum shows that all 1000 decodes gave a reading, as a failed one would leave it short by
    // 291 + 90 = 381. The values are whole numbers, so exact comparison of doubles holds.
    EXPECT_EQ(total, 1000 * (0x0123 + 90.0));
}

} // namespace
