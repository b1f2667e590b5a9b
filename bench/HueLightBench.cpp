#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "GeneratorCore/Hue/RGB.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <array>

namespace {

// A full area: ten channels, each lamp a different colour, as one tick of a running session sends.
void EncodeTenChannelFrame(benchmark::State& state)
{
    const QString areaID = QStringLiteral("1a8d99cc-967b-44f2-9202-43f976c0fa6b");
    std::array<HueStreamPacket::Channel, 10> channels;
    for (std::uint8_t id = 0; id < channels.size(); ++id)
        channels[id] = {id, RGB::from({0.3127 + 0.03 * id, 0.3290}, 0.1 * id)};
    std::uint8_t sequence = 0;
    if (!HueStreamPacket::encode(areaID, sequence, channels))
        state.SkipWithError("the frame does not encode");
    for (auto _ : state) {
        auto frame = HueStreamPacket::encode(areaID, sequence++, channels);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(EncodeTenChannelFrame);

void ColourFromPoint(benchmark::State& state)
{
    HueXY xy{0.4573, 0.41};
    double brightness = 0.8;
    for (auto _ : state) {
        benchmark::DoNotOptimize(xy);
        benchmark::DoNotOptimize(brightness);
        benchmark::DoNotOptimize(RGB::from(xy, brightness));
    }
}
BENCHMARK(ColourFromPoint);

} // namespace
