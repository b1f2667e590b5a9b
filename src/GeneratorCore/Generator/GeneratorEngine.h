#pragma once

#include "GeneratorCore/Generator/GeneratorCondition.h"
#include "GeneratorCore/Generator/GeneratorSettings.h"
#include "GeneratorCore/Generator/RattleLevel.h"
#include "GeneratorCore/Generator/ValidGeneratorSettings.h"

// The running game: advanced once per tick with the smoothed watts, it gives the lamp's brightness,
// its condition, the round's timers and the score. A plain value; time enters only as a step's dt.
class GeneratorEngine {
public:
    GeneratorCondition condition = GeneratorCondition::idle;
    double brightness = 0;   // 0...1
    double elapsed = 0;      // seconds of game time; in the challenge never beyond the duration
    double inRange = 0;      // challenge: total seconds inside the band
    double bestStreak = 0;   // challenge: longest unbroken seconds inside the band
    double overloadTime = 0; // challenge: current unbroken seconds above the band
    double blowTime = 0;     // seconds since the blow-out began

    // Back to a new engine's state.
    void reset();

    // One tick. Leaves the engine untouched for invalid settings, non-finite watts, a dt that is
    // negative or not finite, and once the game is finished. dt is capped at 0.25 s; flickerNoise is
    // clamped to 0...1 (NaN counts as 0).
    void step(double watts, double dt, const GeneratorSettings& settings, double flickerNoise);
    // The same for settings checked when they were set: no validity test on the step itself.
    void step(double watts, double dt, const ValidGeneratorSettings& settings, double flickerNoise);

    // Percent of the elapsed time spent inside the band; 0 before any time has passed.
    double score() const;

    // Blown or complete: the game is over until reset.
    bool finished() const;

    // 0...1: how close the bulb is to blowing.
    double stress(const GeneratorSettings& settings) const;

    RattleLevel rattle() const;

private:
    void advance(double watts, double dt, const GeneratorSettings& settings, double flickerNoise);

    double streak = 0; // challenge: current unbroken seconds inside the band
};
