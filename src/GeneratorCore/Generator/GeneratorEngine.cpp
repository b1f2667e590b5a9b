#include "GeneratorCore/Generator/GeneratorEngine.h"

#include "GeneratorCore/Generator/Blowout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double maxTick = 0.25;       // a longer pause in the ticks counts as this much game time
constexpr double tolerance = 0.000001; // ticks of 0.04 s do not add up exactly
constexpr double dimThreshold = 0.2;   // free ride: below this brightness the lamp sputters
constexpr double bandFloor = 0.7;      // challenge: brightness at the lower edge of the band
constexpr double overloadFlicker = 0.45;
constexpr double completeBrightness = 0.65;
constexpr double gentleFadeRate = 0.5; // per second, so the gentle fade takes Blowout::poof

} // namespace

void GeneratorEngine::reset()
{
    *this = GeneratorEngine();
}

// One step with settings known to be valid.
void GeneratorEngine::advance(double watts, double dt, const GeneratorSettings& settings, double flickerNoise)
{
    // !(dt >= 0) also refuses NaN; -0.0 passes.
    if (!std::isfinite(watts) || !std::isfinite(dt) || !(dt >= 0) || finished())
        return;

    const double d = std::min(dt, maxTick);
    const double n = flickerNoise > 0 ? std::min(flickerNoise, 1.0) : 0.0;

    if (condition == GeneratorCondition::blowing) {
        blowTime += d;
        if (blowTime >= Blowout::poof) {
            condition = GeneratorCondition::blown;
            brightness = 0;
        } else if (settings.gentleEffects) {
            brightness = std::max(1 - gentleFadeRate * blowTime, 0.0);
        } else {
            brightness = Blowout::level(blowTime);
        }
        return;
    }

    const double w = std::max(watts, 0.0);
    double b = 0;

    if (settings.mode == GeneratorMode::free) {
        elapsed += d;
        b = std::min(w / settings.fullWatts, 1.0);
        condition = b < dimThreshold ? GeneratorCondition::underpowered : GeneratorCondition::steady;
    } else {
        // Only the part of the tick that still belongs to the round counts.
        const double s = std::min(std::max(settings.duration - elapsed, 0.0), d);
        // elapsed + (duration - elapsed) can round one step past duration.
        elapsed = std::min(elapsed + s, settings.duration);
        if (w < settings.lowerWatts) {
            condition = GeneratorCondition::underpowered;
            overloadTime = 0;
            streak = 0;
            b = bandFloor * w / settings.lowerWatts;
        } else if (w <= settings.upperWatts) {
            condition = GeneratorCondition::steady;
            overloadTime = 0;
            inRange += s;
            streak += s;
            bestStreak = std::max(bestStreak, streak);
            b = bandFloor + (1 - bandFloor) * (w - settings.lowerWatts) / (settings.upperWatts - settings.lowerWatts);
        } else {
            condition = GeneratorCondition::overload;
            streak = 0;
            overloadTime += s;
            // Blowing wins over the end of the round on the same tick.
            if (settings.overloadGrace <= overloadTime + tolerance) {
                condition = GeneratorCondition::blowing;
                blowTime = 0;
                brightness = 1.0;
                return;
            }
            if (settings.gentleEffects) {
                b = 1.0;
            } else {
                const double f = std::min(overloadTime / settings.overloadGrace, 1.0);
                b = 1 - overloadFlicker * n * f * f;
            }
        }
        if (settings.duration <= elapsed + tolerance) {
            condition = GeneratorCondition::complete;
            brightness = completeBrightness;
            return;
        }
    }

    if (condition == GeneratorCondition::underpowered && !settings.gentleEffects)
        b *= 1 - n * settings.sputter;
    brightness = std::clamp(b, 0.0, 1.0);
}

void GeneratorEngine::step(double watts, double dt, const GeneratorSettings& settings, double flickerNoise)
{
    if (settings.isValid())
        advance(watts, dt, settings, flickerNoise);
}

void GeneratorEngine::step(double watts, double dt, const ValidGeneratorSettings& settings, double flickerNoise)
{
    advance(watts, dt, settings.settings(), flickerNoise);
}

double GeneratorEngine::score() const
{
    return elapsed > 0 ? inRange * 100 / elapsed : 0;
}

bool GeneratorEngine::finished() const
{
    return condition == GeneratorCondition::blown || condition == GeneratorCondition::complete;
}

double GeneratorEngine::stress(const GeneratorSettings& settings) const
{
    switch (condition) {
    case GeneratorCondition::blowing:
    case GeneratorCondition::blown:
        return 1;
    case GeneratorCondition::overload:
        // A grace that is not above zero (NaN included) leaves no headroom at all.
        if (!(settings.overloadGrace > 0))
            return 1;
        return std::clamp(overloadTime / settings.overloadGrace, 0.0, 1.0);
    default:
        return 0;
    }
}

RattleLevel GeneratorEngine::rattle() const
{
    switch (condition) {
    case GeneratorCondition::overload:
        return RattleLevel::warning;
    case GeneratorCondition::blowing:
        return RattleLevel::meltdown;
    default:
        return RattleLevel::off;
    }
}
