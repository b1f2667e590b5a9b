#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "GeneratorCore/Hue/RGB.h"

#include "FloorComparison.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

namespace {

constexpr double encodeGoal = 3; // at ten channels, the size of a full area

const QString areaID = QStringLiteral("1a8d99cc-967b-44f2-9202-43f976c0fa6b");

// Each lamp a different colour, as one tick of a running session sends.
std::vector<HueStreamPacket::Channel> channels(int count)
{
    std::vector<HueStreamPacket::Channel> result;
    for (int id = 0; id < count; ++id)
        result.emplace_back(static_cast<std::uint8_t>(id), RGB::from({0.3127 + 0.015 * id, 0.3290}, 0.05 * id));
    return result;
}

// The floor: a fresh byte array of the frame's size holding a copy of the frame's bytes.
auto copyOf(const QByteArray& frame)
{
    return [&frame] {
        QByteArray copy(frame.size(), Qt::Uninitialized);
        std::memcpy(copy.data(), frame.constData(), static_cast<std::size_t>(frame.size()));
        benchmark::DoNotOptimize(copy);
    };
}

void EncodeFrame(benchmark::State& state)
{
    const auto lamps = channels(static_cast<int>(state.range(0)));
    const std::optional<QByteArray> frame = HueStreamPacket::encode(areaID, 0, lamps);
    if (!frame) {
        state.SkipWithError("the frame does not encode");
        return;
    }
    // The area's header is made once, when the session picks its area.
    const HueStreamHeader header = *HueStreamHeader::forArea(areaID);
    std::uint8_t sequence = 0;
    const auto encode = [&] {
        auto encoded = HueStreamPacket::encode(header, sequence++, lamps);
        benchmark::DoNotOptimize(encoded);
    };
    FloorComparison::compare(state, encode, copyOf(*frame),
                             state.range(0) == 10 ? encodeGoal : FloorComparison::noGoal);
}
BENCHMARK(EncodeFrame)->ArgName("channels")->Arg(1)->Arg(10)->Arg(20);

// The same with the area id as text, checked on every frame, as a caller that keeps no header pays.
void EncodeFrameCheckingAreaID(benchmark::State& state)
{
    const auto lamps = channels(10);
    const std::optional<QByteArray> frame = HueStreamPacket::encode(areaID, 0, lamps);
    if (!frame) {
        state.SkipWithError("the frame does not encode");
        return;
    }
    std::uint8_t sequence = 0;
    const auto encode = [&] {
        auto encoded = HueStreamPacket::encode(areaID, sequence++, lamps);
        benchmark::DoNotOptimize(encoded);
    };
    FloorComparison::compare(state, encode, copyOf(*frame));
}
BENCHMARK(EncodeFrameCheckingAreaID);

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
