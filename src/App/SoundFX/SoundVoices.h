#pragma once

#include "App/SoundFX/SoundShared.h"

#include <array>
#include <cstdint>
#include <span>

// Every voice of the game's sound and the one noise generator they share: the hum, the crackle pops
// and the tick, go, poof and win cues. A plain value owned by one output stream and touched only on its
// audio thread; a fresh one per stream, so nothing carries over from an earlier one. Rendering
// allocates nothing, locks nothing and calls nothing outside this file.
struct SoundVoices {
    // Cue bits of SoundShared::pending, as SoundCue has them; only the low byte is looked at.
    static constexpr std::uint32_t tickBit = 1;
    static constexpr std::uint32_t goBit = 2;
    static constexpr std::uint32_t poofBit = 4;
    static constexpr std::uint32_t winBit = 8;
    static constexpr std::uint32_t initialSeed = 2654435769u;

    // `rate` in Hz, above 0.
    explicit SoundVoices(double rate) : rate(rate) {}

    // Renders the next samples: takes the cues posted since the last buffer, reads both levels once,
    // then adds the sounding voices sample by sample, each sample held to -1...1.
    void render(std::span<float> out, SoundShared& shared);

    // The next noise value 0...1 (32-bit xorshift); every draw advances the one generator.
    double noise();

    double rate;
    std::array<double, 4> winNotes{1046.5, 1318.5, 1568.0, 2093.0}; // C6, E6, G6, C7
    double humPhase = 0;                                            // cycles 0...1
    double humLevel = 0;                                            // smoothed towards the hum word
    double crackleEnv = 0;                                          // envelope of the current pop
    double noiseLow = 0;                                            // low-passed noise of the poof
    // Samples since the cue started; -1 while silent.
    std::int64_t tick = -1;
    std::int64_t go = -1;
    std::int64_t poof = -1;
    std::int64_t win = -1;
    // Oscillator phases of the cues in cycles, never wrapped.
    double poofPhase = 0;
    double goPhase = 0;
    double winPhase = 0;
    std::uint32_t seed = initialSeed;
};
