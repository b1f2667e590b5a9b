#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "GeneratorCore/Hue/RGB.h"

#include "FloorComparison.h"
#include "PlainFrameEncoder.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <vector>

namespace {

constexpr double sessionEncodeGoal = 1.5; // ten channels, the size of a full area

const QString areaID = QStringLiteral("1a8d99cc-967b-44f2-9202-43f976c0fa6b");

constexpr const char* plainFloor =
    "plain encoder: new buffer, header, id and 3 double-to-16-bit conversions per channel";

// Each lamp a different colour.
std::vector<HueStreamPacket::Channel> channels(int count)
{
    std::vector<HueStreamPacket::Channel> result;
    for (int id = 0; id < count; ++id)
        result.emplace_back(static_cast<std::uint8_t>(id), RGB::from({0.3127 + 0.015 * id, 0.3290}, 0.05 * id));
    return result;
}

// False, with the benchmark skipped, unless the encoder and the floor give the same bytes.
bool sameBytes(benchmark::State& state, const HueStreamHeader& header, std::span<const HueStreamPacket::Channel> lamps)
{
    if (!HueStreamPacket::encode(header, 7, lamps) ||
        HueStreamPacket::encode(header, 7, lamps) != PlainFrameEncoder::encode(header, 7, lamps)) {
        state.SkipWithError("the floor's frame differs from the encoder's");
        return false;
    }
    return true;
}

// The area's header made once, as a session makes it when it picks its area.
void EncodeFrame(benchmark::State& state)
{
    const auto lamps = channels(static_cast<int>(state.range(0)));
    const HueStreamHeader header = *HueStreamHeader::forArea(areaID);
    if (!sameBytes(state, header, lamps))
        return;
    std::uint8_t sequence = 0;
    std::uint8_t floorSequence = 0;
    FloorComparison::compare(
        state, plainFloor,
        [&] {
            auto encoded = HueStreamPacket::encode(header, sequence++, lamps);
            benchmark::DoNotOptimize(encoded);
        },
        [&] {
            auto encoded = PlainFrameEncoder::encode(header, floorSequence++, lamps);
            benchmark::DoNotOptimize(encoded);
        });
}
BENCHMARK(EncodeFrame)->ArgName("channels")->Arg(1)->Arg(10)->Arg(20);

// A session's frame as the controller and the streamer make it at every tick: the ten channels filled
// in from the brightness (lit for a selected lamp, the colour from before the session for the others)
// into a reused list, then encoded with the session's header.
void EncodeSessionFrame(benchmark::State& state)
{
    struct FrameChannel {
        std::uint8_t id;
        bool selected;
        RGB baseline;
    };
    std::vector<FrameChannel> frameChannels;
    for (std::uint8_t id = 0; id < 10; ++id)
        frameChannels.push_back({id, id % 4 != 3, RGB::from({0.45, 0.41}, 0.1 * id)});
    const HueStreamHeader header = *HueStreamHeader::forArea(areaID);
    std::vector<HueStreamPacket::Channel> frame;
    frame.reserve(frameChannels.size());
    const auto fill = [&](double brightness) {
        frame.clear();
        const RGB lit = RGB::warm.scaled(brightness);
        for (const FrameChannel& channel : frameChannels)
            frame.emplace_back(channel.id, channel.selected ? lit : channel.baseline);
    };
    for (const double brightness : {0.0, 0.37, 1.0}) {
        fill(brightness);
        if (!sameBytes(state, header, frame))
            return;
    }

    double brightness = 0;
    std::uint8_t sequence = 0;
    const auto session = [&] {
        brightness = brightness >= 1 ? 0 : brightness + 0.01;
        fill(brightness);
        auto encoded = HueStreamPacket::encode(header, sequence++, frame);
        benchmark::DoNotOptimize(encoded);
    };
    // The floor's list is the finished frame: it skips the filling in, which the path must do.
    const std::vector<HueStreamPacket::Channel> finished = frame;
    std::uint8_t floorSequence = 0;
    const auto plain = [&] {
        auto encoded = PlainFrameEncoder::encode(header, floorSequence++, finished);
        benchmark::DoNotOptimize(encoded);
    };
    FloorComparison::compare(state, plainFloor, session, plain, sessionEncodeGoal);
}
BENCHMARK(EncodeSessionFrame);

// The area id as text, checked on every frame: what the controller paid before a session kept its
// header, and what a caller of the streamer's id-taking send still pays.
void EncodeFrameCheckingAreaID(benchmark::State& state)
{
    const auto lamps = channels(10);
    const HueStreamHeader header = *HueStreamHeader::forArea(areaID);
    if (!sameBytes(state, header, lamps) ||
        HueStreamPacket::encode(areaID, 7, lamps) != PlainFrameEncoder::encode(header, 7, lamps)) {
        state.SkipWithError("the floor's frame differs from the encoder's");
        return;
    }
    std::uint8_t sequence = 0;
    std::uint8_t floorSequence = 0;
    FloorComparison::compare(
        state, plainFloor,
        [&] {
            auto encoded = HueStreamPacket::encode(areaID, sequence++, lamps);
            benchmark::DoNotOptimize(encoded);
        },
        [&] {
            auto encoded = PlainFrameEncoder::encode(header, floorSequence++, lamps);
            benchmark::DoNotOptimize(encoded);
        });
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
