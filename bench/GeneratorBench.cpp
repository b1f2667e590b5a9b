#include "GeneratorCore/Generator/GeneratorEngine.h"

#include "FloorComparison.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

constexpr double stepGoal = 4;
constexpr double tick = 0.04;

// Watts that walk the challenge through every condition: below, inside and above the band, blowing.
constexpr std::array<double, 8> wattsCycle{60, 130, 150, 175, 200, 260, 90, 170};

// The floor: one step of free ride as the rules state it, written as plainly as possible, with the
// checks of the inputs but not of the settings. Out of line, as the engine's step is.
struct PlainFreeRide {
    double elapsed = 0;
    double brightness = 0;
    bool underpowered = false;
};

[[gnu::noinline]] void plainFreeRideStep(PlainFreeRide& ride, double watts, double dt, double fullWatts, double sputter,
                                         double flickerNoise)
{
    if (!std::isfinite(watts) || !std::isfinite(dt) || !(dt >= 0))
        return;
    const double d = std::min(dt, 0.25);
    const double n = flickerNoise > 0 ? std::min(flickerNoise, 1.0) : 0.0;
    ride.elapsed += d;
    double b = std::min(std::max(watts, 0.0) / fullWatts, 1.0);
    ride.underpowered = b < 0.2;
    if (ride.underpowered)
        b *= 1 - n * sputter;
    ride.brightness = std::clamp(b, 0.0, 1.0);
}

auto floorStep(const GeneratorSettings& settings)
{
    return [settings, ride = PlainFreeRide(), i = std::size_t(0)]() mutable {
        plainFreeRideStep(ride, wattsCycle[(i / 16) % wattsCycle.size()], tick, settings.fullWatts, settings.sputter,
                          (i % 10) * 0.1);
        benchmark::DoNotOptimize(ride.brightness);
        ++i;
    };
}

template <class Settings>
void compareSteps(benchmark::State& state, const Settings& settings, const GeneratorSettings& plain,
                  double goal = stepGoal)
{
    GeneratorEngine engine;
    std::size_t i = 0;
    const auto measured = [&] {
        engine.step(wattsCycle[(i / 16) % wattsCycle.size()], tick, settings, (i % 10) * 0.1);
        benchmark::DoNotOptimize(engine.brightness);
        if (engine.finished())
            engine.reset();
        ++i;
    };
    FloorComparison::compare(state, measured, floorStep(plain), goal);
}

// The settings as the game keeps them: checked once, when they were set.
void GeneratorEngineStepChallenge(benchmark::State& state)
{
    GeneratorSettings settings;
    settings.mode = GeneratorMode::challenge;
    compareSteps(state, *ValidGeneratorSettings::from(settings), settings);
}

void GeneratorEngineStepFreeRide(benchmark::State& state)
{
    compareSteps(state, *ValidGeneratorSettings::from(GeneratorSettings()), GeneratorSettings());
}

// Plain settings, checked on every step.
void GeneratorEngineStepFreeRideCheckingSettings(benchmark::State& state)
{
    compareSteps(state, GeneratorSettings(), GeneratorSettings(), FloorComparison::noGoal);
}

void GeneratorEngineStepBlowing(benchmark::State& state)
{
    GeneratorSettings settings;
    settings.mode = GeneratorMode::challenge;
    GeneratorEngine blowing;
    while (blowing.condition != GeneratorCondition::blowing)
        blowing.step(300, tick, settings, 0);
    GeneratorEngine engine = blowing;
    const ValidGeneratorSettings valid = *ValidGeneratorSettings::from(settings);
    const auto measured = [&] {
        engine.step(300, 0.001, valid, 0.5);
        benchmark::DoNotOptimize(engine.brightness);
        if (engine.finished())
            engine = blowing;
    };
    FloorComparison::compare(state, measured, floorStep(settings), stepGoal);
}

} // namespace

BENCHMARK(GeneratorEngineStepChallenge);
BENCHMARK(GeneratorEngineStepFreeRide);
BENCHMARK(GeneratorEngineStepFreeRideCheckingSettings);
BENCHMARK(GeneratorEngineStepBlowing);
