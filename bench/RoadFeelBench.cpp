#include "Connections/RoadFeel/RoadFeelDelivery.h"

#include <benchmark/benchmark.h>

// What the trainer link does for road feel on every 25 Hz tick: the request (two frame builds for the
// equality test) and the question whether a write is due.
static void HeldRattleTick(benchmark::State& state)
{
    RoadFeelDelivery delivery;
    double now = 0.0;
    for (auto _ : state) {
        now += 0.04;
        delivery.request(RattleLevel::meltdown, 0.8);
        if (const auto command = delivery.nextWrite(now, true))
            delivery.acknowledge(true, now);
        benchmark::DoNotOptimize(delivery);
    }
}
BENCHMARK(HeldRattleTick);

static void IdleTick(benchmark::State& state)
{
    RoadFeelDelivery delivery;
    double now = 0.0;
    for (auto _ : state) {
        now += 0.04;
        delivery.request(RattleLevel::off, 0.8);
        benchmark::DoNotOptimize(delivery.nextWrite(now, false));
    }
}
BENCHMARK(IdleTick);
