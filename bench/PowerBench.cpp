#include "GeneratorCore/Power/PowerDecoder.h"
#include "GeneratorCore/RoadFeel/FECRoadFeel.h"

#include "FloorComparison.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// The floors read the same fields from the same bytes by hand: the layout is known in advance, so
// there is no walk over the flags. Out of line, as the decoders are.

std::uint16_t u16(QByteArrayView bytes, qsizetype at)
{
    const auto low = static_cast<std::uint8_t>(bytes[at]);
    const auto high = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<std::uint16_t>(low | high << 8);
}

// Indoor Bike Data with every field before the power present: the longest walk the decoder makes.
const QByteArray everyField = QByteArray::fromHex("7e00e803d007b400b0000102030500fa00");

[[gnu::noinline]] std::optional<PowerReading> everyFieldByHand(QByteArrayView payload)
{
    // Flags, speed, average speed, then the cadence at 6 and the power at 15.
    if (payload.size() < 17)
        return std::nullopt;
    return PowerReading{static_cast<double>(static_cast<std::int16_t>(u16(payload, 15))), u16(payload, 6) * 0.5};
}

void IndoorBikeEveryField(benchmark::State& state)
{
    QByteArrayView payload(everyField);
    if (PowerDecoder::indoorBike(payload) != everyFieldByHand(payload)) {
        state.SkipWithError("the floor does not read what the decoder reads");
        return;
    }
    const auto decode = [&] {
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(PowerDecoder::indoorBike(payload));
    };
    const auto byHand = [&] {
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(everyFieldByHand(payload));
    };
    FloorComparison::compare(state, "the power and cadence read at their known offsets, length checked", decode,
                             byHand);
}
BENCHMARK(IndoorBikeEveryField);

[[gnu::noinline]] std::optional<PowerReading> cyclingPowerByHand(QByteArrayView payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    return PowerReading{static_cast<double>(static_cast<std::int16_t>(u16(payload, 2))), std::nullopt};
}

void CyclingPower(benchmark::State& state)
{
    const QByteArray bytes = QByteArray::fromHex("00002c01");
    QByteArrayView payload(bytes);
    const auto decode = [&] {
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(PowerDecoder::cyclingPower(payload));
    };
    const auto byHand = [&] {
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(cyclingPowerByHand(payload));
    };
    FloorComparison::compare(state, "the power read at its known offset, length checked", decode, byHand);
}
BENCHMARK(CyclingPower);

// The meltdown frame built by hand: the fixed bytes, the intensity and the checksum over them.
[[gnu::noinline]] FECRoadFeel::Frame meltdownByHand(double strength)
{
    const auto scaled = static_cast<std::uint8_t>(std::clamp(strength, 0.0, 1.0) * 60 + 0.5);
    const std::uint8_t intensity = std::max<std::uint8_t>(scaled, 5);
    FECRoadFeel::Frame frame{0xA4, 0x09, 0x4F, 0x05, 0xFC, 0, 0, 0, 0, 0x03, intensity, 0, 0};
    std::uint8_t checksum = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        checksum ^= frame[i];
    frame.back() = checksum;
    return frame;
}

void RoadFeelCommand(benchmark::State& state)
{
    double strength = 0.7;
    if (FECRoadFeel::command(RattleLevel::meltdown, strength) != meltdownByHand(strength)) {
        state.SkipWithError("the floor does not build the command's frame");
        return;
    }
    RattleLevel level = RattleLevel::meltdown;
    const auto command = [&] {
        benchmark::DoNotOptimize(level);
        benchmark::DoNotOptimize(strength);
        benchmark::DoNotOptimize(FECRoadFeel::command(level, strength));
    };
    const auto byHand = [&] {
        benchmark::DoNotOptimize(strength);
        benchmark::DoNotOptimize(meltdownByHand(strength));
    };
    FloorComparison::compare(state, "the meltdown frame's fixed bytes, its intensity and the checksum", command,
                             byHand);
}
BENCHMARK(RoadFeelCommand);

} // namespace
