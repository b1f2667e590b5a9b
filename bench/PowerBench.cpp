#include "GeneratorCore/Power/PowerDecoder.h"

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

} // namespace
