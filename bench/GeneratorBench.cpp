#include "GeneratorCore/Generator/GeneratorEngine.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// Watts that walk the challenge through every condition: below, inside and above the band, blowing.
constexpr std::array<double, 8> wattsCycle{60, 130, 150, 175, 200, 260, 90, 170};

void runSteps(benchmark::State& state, const GeneratorSettings& settings)
{
    GeneratorEngine engine;
    std::size_t i = 0;
    for (auto _ : state) {
        engine.step(wattsCycle[(i / 16) % wattsCycle.size()], 0.04, settings, (i % 10) * 0.1);
        benchmark::DoNotOptimize(engine.brightness);
        if (engine.finished())
            engine.reset();
        ++i;
    }
}

void GeneratorEngineStepChallenge(benchmark::State& state)
{
    GeneratorSettings settings;
    settings.mode = GeneratorMode::challenge;
    runSteps(state, settings);
}

void GeneratorEngineStepFreeRide(benchmark::State& state)
{
    runSteps(state, GeneratorSettings());
}

void GeneratorEngineStepBlowing(benchmark::State& state)
{
    GeneratorSettings settings;
    settings.mode = GeneratorMode::challenge;
    GeneratorEngine blowing;
    while (blowing.condition != GeneratorCondition::blowing)
        blowing.step(300, 0.04, settings, 0);
    GeneratorEngine engine = blowing;
    for (auto _ : state) {
        engine.step(300, 0.001, settings, 0.5);
        benchmark::DoNotOptimize(engine.brightness);
        if (engine.finished())
            engine = blowing;
    }
}

} // namespace

BENCHMARK(GeneratorEngineStepChallenge);
BENCHMARK(GeneratorEngineStepFreeRide);
BENCHMARK(GeneratorEngineStepBlowing);
