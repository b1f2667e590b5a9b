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
    explicit SoundVoices(double rate);

    // Renders the next samples: takes the cues posted since the last buffer, reads both levels once,
    // then adds the sounding voices sample by sample, each sample held to -1...1.
    void render(std::span<float> out, SoundShared& shared);

    // The next noise value 0...1 (32-bit xorshift); every draw advances the one generator.
    double noise();

    // sin(2 pi x) for x in cycles, to within 1e-9 (far finer than a float sample), at a fraction of
    // the cost of std::sin: the audio thread's deadline leaves no room for a dozen libm calls a sample.
    static double sineOfCycles(double cycles);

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

    // The cues' decays e^(-a t), carried from sample to sample by one multiplication with e^(-a / rate)
    // instead of an exp() each; a cue's start sets its decays back to 1.
    struct Decay {
        double value = 1.0;
        double step = 1.0;
        double next()
        {
            const double current = value;
            value *= step;
            return current;
        }
    };
    Decay tickDecay;
    Decay goDecay;
    Decay poofBodyDecay;       // e^(-7t), the thump
    Decay poofPitchDecay;      // e^(-5t), the thump's falling pitch
    Decay poofFilterDecay;     // e^(-3.5t), the closing low-pass
    Decay poofNoiseDecay;      // e^(-2.8t), the rush of noise
    Decay winDecay;            // from the start of the current note
    std::int64_t winNote = -1; // the note winDecay runs for

    // Worked out once for the rate, in place of a division a sample. Each end is the first sample whose
    // time n / rate is past the cue's length, found with that same division, so a cue ends on the very
    // sample the formula names; the win's note starts likewise.
    double secondsPerSample;
    double humStep;                 // hum cycles a sample
    std::array<double, 4> winSteps; // note cycles a sample
    std::int64_t tickEnd;
    std::int64_t goEnd;
    std::int64_t poofEnd;
    std::int64_t winEnd;
    std::array<std::int64_t, 4> winNoteStarts;
};
