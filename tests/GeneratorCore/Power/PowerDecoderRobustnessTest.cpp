#include "GeneratorCore/Power/PowerDecoder.h"

#include "PowerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Copies the bytes into a heap buffer of exactly their size, so that AddressSanitizer reports any read
// past the end (a QByteArray keeps a terminating zero behind its data, which would hide one).
void decodeExactly(const char* data, qsizetype size)
{
    const auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(size));
    std::copy(data, data + size, buffer.get());
    const QByteArrayView payload(buffer.get(), size);

    if (const auto reading = PowerDecoder::cyclingPower(payload)) {
        EXPECT_GE(size, 4);
        EXPECT_FALSE(reading->cadence);
    }
    if (const auto reading = PowerDecoder::indoorBike(payload)) {
        EXPECT_GE(size, 4);
        EXPECT_GE(reading->watts, -32768);
        EXPECT_LE(reading->watts, 32767);
        EXPECT_NE(reading->watts, 32767); // 0x7FFF means not available
        if (reading->cadence) {
            EXPECT_GE(*reading->cadence, 0);
            EXPECT_LT(*reading->cadence, 0xFFFF * 0.5);
        }
    }
}

TEST(PowerDecoderRobustness, EveryPrefixOfFullPayloads)
{
    const QByteArray fullPayloads[] = {
        bytes({0x7E, 0x00, 0xE8, 0x03, 0xD0, 0x07, 0xB4, 0x00, 0xB0, 0x00, 0x01, 0x02, 0x03, 0x05, 0x00, 0xFA, 0x00}),
        bytes({0x7F, 0xFF, 0xD0, 0x07, 0xB4, 0x00, 0xB0, 0x00, 0x01, 0x02, 0x03, 0x05, 0x00, 0xFA, 0x00, 0x01}),
        bytes({0x44, 0x00, 0xE8, 0x03, 0xB4, 0x00, 0xC8, 0x00}),
        bytes({0x00, 0x00, 0x2C, 0x01, 0x10, 0x20, 0x30, 0x40}),
    };
    for (const QByteArray& full : fullPayloads) {
        for (qsizetype size = 0; size <= full.size(); ++size)
            decodeExactly(full.constData(), size);
    }
}

TEST(PowerDecoderRobustness, SeededRandomPayloads)
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> byte(0, 255);
    char data[24];
    for (int round = 0; round < 20000; ++round) {
        const int size = length(random);
        for (int i = 0; i < size; ++i)
            data[i] = static_cast<char>(byte(random));
        // Half the rounds announce the power, so that the walk reaches its end more often.
        if (size > 0 && round % 2 == 0)
            data[0] = static_cast<char>(data[0] | 0x40);
        decodeExactly(data, size);
    }
}

} // namespace
