/*
 * Checks that SoundPullDevice turns a source of float samples into a byte stream without losing,
 * repeating or splitting a sample. Reads of various sizes are joined together and compared byte
 * for byte with one direct render of the same voices. A second test covers the device's side as a
 * QIODevice: it always has data to give and refuses writes.
 */
#include "App/SoundFX/SoundPullDevice.h"
#include "App/SoundFX/SoundVoices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The device's bytes against the same voices rendered straight into one float buffer.
struct Reads {
    const char* name;
    std::vector<qint64> sizes; // bytes asked for, one read each
    std::size_t offset;        // where in the byte buffer the reads land (1: not aligned for floats)
};

class SoundPullDeviceReads : public testing::TestWithParam<Reads> {};

TEST_P(SoundPullDeviceReads, HandOutWholeSamplesOfOneUnbrokenSignal)
{
    auto shared = std::make_shared<SoundShared>();
    shared->pending = SoundVoices::tickBit | SoundVoices::goBit | SoundVoices::winBit;
    shared->hum = SoundShared::levelBits(0.5);
    // The lambda owns its voices and is mutable, so their state carries on from one read to the
    // next; a fresh copy per read would restart the cues.
    SoundPullDevice device(
        [shared, voices = SoundVoices(48000)](std::span<float> out) mutable { voices.render(out, *shared); });
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));

    std::vector<char> got;
    for (const qint64 size : GetParam().sizes) {
        // Exactly the bytes asked for past the offset, so AddressSanitizer sees any write beyond them.
        auto buffer = std::make_unique<char[]>(GetParam().offset + std::size_t(size));
        const qint64 read = device.read(buffer.get() + GetParam().offset, size);
        // The size is rounded down to a multiple of 4: 7, 4003, 2 and 1025 bytes give 4, 4000, 0
        // and 1024. The bytes left out must not cost a sample of the signal.
        ASSERT_EQ(read, size / qint64(sizeof(float)) * qint64(sizeof(float))) << "whole samples only";
        got.insert(got.end(), buffer.get() + GetParam().offset, buffer.get() + GetParam().offset + read);
    }

    SoundShared referenceShared;
    referenceShared.pending = SoundVoices::tickBit | SoundVoices::goBit | SoundVoices::winBit;
    referenceShared.hum = SoundShared::levelBits(0.5);
    SoundVoices reference(48000);
    std::vector<float> expected(got.size() / sizeof(float));
    reference.render(expected, referenceShared);
    ASSERT_EQ(got.size(), expected.size() * sizeof(float));
    // With nothing read, the vectors' data pointers may be null, which memcmp does not allow even
    // for a length of 0.
    EXPECT_TRUE(got.empty() || std::memcmp(got.data(), expected.data(), got.size()) == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundPullDeviceReads,
                         testing::Values(Reads{"OneSample", {4}, 0}, Reads{"SmallerThanItsOwnBuffer", {400, 400}, 0},
                                         Reads{"ManyTimesItsOwnBuffer", {19200}, 0},
                                         Reads{"PartSamplesLeftOut", {7, 4003, 2, 1025}, 0},
                                         Reads{"NotAlignedForFloats", {4096, 4100, 9}, 1},
                                         Reads{"NothingAskedFor", {0, 3}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundPullDevice, NeverRunsDryAndTakesNoWrites)
{
    SoundPullDevice device([](std::span<float> out) { std::fill(out.begin(), out.end(), 0.0f); });
    // Opened for writing as well, so the refusal below comes from the device and not from
    // QIODevice's check of the open mode.
    ASSERT_TRUE(device.open(QIODevice::ReadWrite));
    EXPECT_GT(device.bytesAvailable(), 0);
    EXPECT_FALSE(device.atEnd());
    EXPECT_EQ(device.write("abcd", 4), -1);
}

} // namespace
