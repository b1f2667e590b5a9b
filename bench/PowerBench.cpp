#include "GeneratorCore/Power/PowerDecoder.h"
#include "GeneratorCore/RoadFeel/FECRoadFeel.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// Indoor Bike Data with every field before the power present: the longest walk the decoder makes.
const QByteArray everyField = QByteArray::fromHex("7e00e803d007b400b0000102030500fa00");

void IndoorBikeEveryField(benchmark::State& state)
{
    QByteArrayView payload(everyField);
    if (!PowerDecoder::indoorBike(payload))
        state.SkipWithError("the payload does not decode");
    for (auto _ : state) {
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(PowerDecoder::indoorBike(payload));
    }
}
BENCHMARK(IndoorBikeEveryField);

void CyclingPower(benchmark::State& state)
{
    const QByteArray payload = QByteArray::fromHex("00002c01");
    QByteArrayView view(payload);
    for (auto _ : state) {
        benchmark::DoNotOptimize(view);
        benchmark::DoNotOptimize(PowerDecoder::cyclingPower(view));
    }
}
BENCHMARK(CyclingPower);

void RoadFeelCommand(benchmark::State& state)
{
    RattleLevel level = RattleLevel::meltdown;
    double strength = 0.7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(level);
        benchmark::DoNotOptimize(strength);
        benchmark::DoNotOptimize(FECRoadFeel::command(level, strength));
    }
}
BENCHMARK(RoadFeelCommand);

} // namespace
