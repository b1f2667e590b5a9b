/*
 * Times one engine step against a hand-written step of the same rules, for free ride, for the
 * challenge and for the blow-out alone. Before the timing, engine and floor are stepped through
 * the same watts and noise and must agree exactly in brightness, or the benchmark is skipped with
 * an error. Both then go to FloorComparison, each with its own state, which is put back whenever a
 * round ends. The settings are either checked beforehand or passed plain, and then the floor calls
 * isValid on each step as well.
 */
#include "GeneratorCore/Generator/Blowout.h"
#include "GeneratorCore/Generator/GeneratorEngine.h"

#include "FloorComparison.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// The ratio aimed at, engine over floor. It is only shown beside the measured one; compare fails
// no run that exceeds it.
constexpr double stepGoal = 4;
constexpr double tick = 0.04;

// Watts that walk the challenge through every condition: below, inside and above the band, blowing.
constexpr std::array<double, 8> wattsCycle{60, 130, 150, 175, 200, 260, 90, 170};

// The floors: one step of each game as the rules state it, written as plainly as possible, with the
// checks of the inputs but not of the settings. Out of line, as the engine's step is. They keep what
// the engine keeps, and their brightness is checked equal to the engine's over the same inputs.
struct PlainRide {
    double elapsed = 0;
    double inRange = 0;
    double streak = 0;
    double bestStreak = 0;
    // Seconds above the band without a break: a step at or below upperWatts sets it back to 0.
    double overloadTime = 0;
    // Seconds since the blow-out began. While it runs, elapsed stands still.
    double blowTime = 0;
    bool blowing = false;
    bool over = false;
    double brightness = 0;
};

[[gnu::noinline]] void plainFreeRideStep(PlainRide& ride, double watts, double dt, const GeneratorSettings& settings,
                                         double flickerNoise)
{
    if (!std::isfinite(watts) || !std::isfinite(dt) || !(dt >= 0))
        return;
    // A long gap counts as 0.25 s at most, so dt = 1 adds only 0.25 to elapsed.
    const double d = std::min(dt, 0.25);
    // NaN fails the comparison and becomes 0, so n stays within 0 to 1.
    const double n = flickerNoise > 0 ? std::min(flickerNoise, 1.0) : 0.0;
    ride.elapsed += d;
    double b = std::min(std::max(watts, 0.0) / settings.fullWatts, 1.0);
    // Below a fifth of full light the noise dims the lamp further: b = 0.1 with n = 0.5 and a
    // sputter of 0.4 gives 0.1 * (1 - 0.2) = 0.08.
    if (b < 0.2)
        b *= 1 - n * settings.sputter;
    ride.brightness = std::clamp(b, 0.0, 1.0);
}

// The band with its streaks, the overload's grace and flicker, the blow-out's keyframes and the end of
// the round.
[[gnu::noinline]] void plainChallengeStep(PlainRide& ride, double watts, double dt, const GeneratorSettings& settings,
                                          double flickerNoise)
{
    if (!std::isfinite(watts) || !std::isfinite(dt) || !(dt >= 0) || ride.over)
        return;
    const double d = std::min(dt, 0.25);
    const double n = flickerNoise > 0 ? std::min(flickerNoise, 1.0) : 0.0;
    // Once blowing, the watts no longer matter and only blowTime moves, until poof ends the round
    // in the dark.
    if (ride.blowing) {
        ride.blowTime += d;
        ride.over = ride.blowTime >= Blowout::poof;
        double level = 0;
        // The last keyframe whose time has come wins, so the keyframes must be in order of time.
        for (const Blowout::Keyframe& keyframe : Blowout::keyframes)
            level = keyframe.time <= ride.blowTime ? keyframe.level : level;
        ride.brightness = ride.over ? 0 : level;
        return;
    }
    const double w = std::max(watts, 0.0);
    // The part of this step that still belongs to the round: with 0.03 s left, a step of 0.04 s
    // adds 0.03 to elapsed, to the streak or to the overload.
    const double s = std::min(std::max(settings.duration - ride.elapsed, 0.0), d);
    ride.elapsed = std::min(ride.elapsed + s, settings.duration);
    double b = 0;
    if (w < settings.lowerWatts) {
        ride.overloadTime = 0;
        ride.streak = 0;
        b = 0.7 * w / settings.lowerWatts * (1 - n * settings.sputter);
    } else if (w <= settings.upperWatts) {
        ride.overloadTime = 0;
        ride.inRange += s;
        ride.streak += s;
        ride.bestStreak = std::max(ride.bestStreak, ride.streak);
        // Runs from 0.7 at lowerWatts to 1 at upperWatts, 0.85 halfway. In doubles 1 - 0.7 is not
        // quite 0.3, and the brightness is compared exactly, so rewriting the expression can break
        // the comparison.
        b = 0.7 + (1 - 0.7) * (w - settings.lowerWatts) / (settings.upperWatts - settings.lowerWatts);
    } else {
        ride.streak = 0;
        ride.overloadTime += s;
        // The small tolerance takes up the rounding of many added steps, which could otherwise
        // delay the blow-out by a step. This test comes before the one for the round's end, so an
        // overload that fills its grace on the last step still blows.
        if (settings.overloadGrace <= ride.overloadTime + 0.000001) {
            ride.blowing = true;
            ride.blowTime = 0;
            ride.brightness = 1;
            return;
        }
        // The flicker deepens with the square of the grace used up: halfway, with n = 1, b = 1 -
        // 0.45 * 0.25 = 0.8875.
        const double f = std::min(ride.overloadTime / settings.overloadGrace, 1.0);
        b = 1 - 0.45 * n * f * f;
    }
    // The end of the round replaces the b worked out above with a fixed brightness.
    if (settings.duration <= ride.elapsed + 0.000001) {
        ride.over = true;
        ride.brightness = 0.65;
        return;
    }
    ride.brightness = std::clamp(b, 0.0, 1.0);
}

using PlainStep = void (*)(PlainRide&, double, double, const GeneratorSettings&, double);

// The same steps behind the settings' own check, for a caller that holds plain settings.
template <PlainStep step>
[[gnu::noinline]] void checkedStep(PlainRide& ride, double watts, double dt, const GeneratorSettings& settings,
                                   double flickerNoise)
{
    if (settings.isValid())
        step(ride, watts, dt, settings, flickerNoise);
}

double wattsAt(std::size_t i)
{
    // Each wattage is held for 16 steps, 0.64 s at this tick, so that streaks and overloads can
    // build up; after 128 steps the cycle starts again at 60.
    return wattsCycle[(i / 16) % wattsCycle.size()];
}

// False, with the benchmark skipped, unless the floor's brightness follows the engine's over two rounds.
template <class Settings>
bool sameBrightness(benchmark::State& state, const Settings& settings, const GeneratorSettings& plain, PlainStep step)
{
    GeneratorEngine engine;
    PlainRide ride;
    for (std::size_t i = 0; i < 4000; ++i) {
        // The noise climbs from 0 to 0.9 in ten steps and starts over, the same for both sides
        // here and in the timed loops.
        engine.step(wattsAt(i), tick, settings, (i % 10) * 0.1);
        step(ride, wattsAt(i), tick, plain, (i % 10) * 0.1);
        // Compared without a tolerance: the floor must do its arithmetic so that it rounds as the
        // engine's does.
        if (engine.brightness != ride.brightness) {
            const std::string at = "the floor's brightness differs from the engine's at step " + std::to_string(i) +
                                   ": " + std::to_string(ride.brightness) + " for " + std::to_string(engine.brightness);
            state.SkipWithError(at.c_str());
            return false;
        }
        if (engine.finished() != ride.over) {
            state.SkipWithError("the floor's round ends apart from the engine's");
            return false;
        }
        // Both start the next round together, or later steps would compare different moments.
        if (engine.finished()) {
            engine.reset();
            ride = PlainRide();
        }
    }
    return true;
}

template <class Settings>
void compareSteps(benchmark::State& state, const char* floorDoes, const Settings& settings,
                  const GeneratorSettings& plain, PlainStep step, double goal)
{
    if (!sameBrightness(state, settings, plain, step))
        return;
    // Fresh state, not what the check left behind. compare copies the two lambdas, but they
    // capture by reference, so engine, ride and both counters live on here from batch to batch.
    GeneratorEngine engine;
    std::size_t i = 0;
    const auto measured = [&] {
        engine.step(wattsAt(i), tick, settings, (i % 10) * 0.1);
        benchmark::DoNotOptimize(engine.brightness);
        if (engine.finished())
            engine.reset();
        ++i;
    };
    PlainRide ride;
    std::size_t j = 0;
    const auto floor = [&] {
        step(ride, wattsAt(j), tick, plain, (j % 10) * 0.1);
        benchmark::DoNotOptimize(ride.brightness);
        if (ride.over)
            ride = PlainRide();
        ++j;
    };
    FloorComparison::compare(state, floorDoes, measured, floor, goal);
}

constexpr const char* freeFloor = "plain free-ride step: input checks, watts over full light, sputter";
constexpr const char* challengeFloor =
    "plain challenge step: input checks, band and streaks, overload grace and flicker, blow-out, round end";
constexpr const char* checkedFreeFloor = "GeneratorSettings::isValid, then the plain free-ride step";
constexpr const char* checkedChallengeFloor = "GeneratorSettings::isValid, then the plain challenge step";

GeneratorSettings challenge()
{
    GeneratorSettings settings;
    settings.mode = GeneratorMode::challenge;
    return settings;
}

// The settings checked once, when they were set.
void GeneratorEngineStepChallenge(benchmark::State& state)
{
    // The result of from is dereferenced without a test, so challenge() must return settings that
    // it accepts.
    compareSteps(state, challengeFloor, *ValidGeneratorSettings::from(challenge()), challenge(), plainChallengeStep,
                 stepGoal);
}

void GeneratorEngineStepFreeRide(benchmark::State& state)
{
    // Default settings have to mean free ride, or the check against plainFreeRideStep would skip
    // this benchmark.
    compareSteps(state, freeFloor, *ValidGeneratorSettings::from(GeneratorSettings()), GeneratorSettings(),
                 plainFreeRideStep, stepGoal);
}

// Plain settings, checked on every step: the controller's tick steps the engine this way, since the
// gentle-effects flag it passes follows the desktop's reduce-motion setting from tick to tick.
void GeneratorEngineStepFreeRideCheckingSettings(benchmark::State& state)
{
    compareSteps(state, checkedFreeFloor, GeneratorSettings(), GeneratorSettings(), checkedStep<plainFreeRideStep>,
                 stepGoal);
}

void GeneratorEngineStepChallengeCheckingSettings(benchmark::State& state)
{
    compareSteps(state, checkedChallengeFloor, challenge(), challenge(), checkedStep<plainChallengeStep>, stepGoal);
}

// Steps of 1 ms through the blow-out alone, the keyframe walk each time.
void GeneratorEngineStepBlowing(benchmark::State& state)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine blowing;
    PlainRide plainBlowing;
    // Overloads both with 300 W until the engine blows; the settings' upperWatts must lie below
    // that for the loop to end.
    while (blowing.condition != GeneratorCondition::blowing) {
        blowing.step(300, tick, settings, 0);
        plainChallengeStep(plainBlowing, 300, tick, settings, 0);
    }
    if (!plainBlowing.blowing) {
        state.SkipWithError("the floor does not blow when the engine does");
        return;
    }
    const ValidGeneratorSettings valid = *ValidGeneratorSettings::from(settings);
    // Checks the blow-out on copies, up to its end or for 3000 steps of 1 ms, 3 s; the saved
    // states stay at its first moment.
    GeneratorEngine engine = blowing;
    PlainRide ride = plainBlowing;
    for (int i = 0; i < 3000 && !engine.finished(); ++i) {
        engine.step(300, 0.001, valid, 0.5);
        plainChallengeStep(ride, 300, 0.001, settings, 0.5);
        if (engine.brightness != ride.brightness) {
            state.SkipWithError("the floor's blow-out differs from the engine's");
            return;
        }
    }
    engine = blowing;
    ride = plainBlowing;
    const auto measured = [&] {
        engine.step(300, 0.001, valid, 0.5);
        benchmark::DoNotOptimize(engine.brightness);
        // Goes back to the start of the blow-out instead of calling reset, which would time
        // ordinary steps until the next overload.
        if (engine.finished())
            engine = blowing;
    };
    const auto floor = [&] {
        plainChallengeStep(ride, 300, 0.001, settings, 0.5);
        benchmark::DoNotOptimize(ride.brightness);
        if (ride.over)
            ride = plainBlowing;
    };
    FloorComparison::compare(state, challengeFloor, measured, floor, stepGoal);
}

} // namespace

BENCHMARK(GeneratorEngineStepChallenge);
BENCHMARK(GeneratorEngineStepChallengeCheckingSettings);
BENCHMARK(GeneratorEngineStepFreeRide);
BENCHMARK(GeneratorEngineStepFreeRideCheckingSettings);
BENCHMARK(GeneratorEngineStepBlowing);
