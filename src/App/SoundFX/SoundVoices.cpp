#include "App/SoundFX/SoundVoices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// Per-sample constants, applied per sample whatever the rate.
constexpr double humFollow = 0.0008;
constexpr double humAudible = 0.0005;
constexpr double humHz = 100.0;
constexpr double humGain = 0.11;
constexpr double popChance = 0.0012;
constexpr double popDecay = 0.985;
constexpr double popAudible = 0.001;
constexpr double crackleGain = 0.35;

constexpr double tickLength = 0.12;
constexpr double goLength = 0.6;
constexpr double poofLength = 1.6;
constexpr double winLength = 1.4;
constexpr double winNoteLength = 0.11;

} // namespace

double SoundVoices::noise()
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return double(seed) / 4294967295.0;
}

void SoundVoices::render(std::span<float> out, SoundShared& shared)
{
    const std::uint32_t cues = shared.pending.exchange(0, std::memory_order_relaxed);
    // A cue that is sounding already starts again from its beginning.
    if (cues & tickBit)
        tick = 0;
    if (cues & goBit) {
        go = 0;
        goPhase = 0;
    }
    if (cues & poofBit) {
        poof = 0;
        poofPhase = 0;
    }
    if (cues & winBit) {
        win = 0;
        winPhase = 0;
    }

    const double hum = SoundShared::level(shared.hum.load(std::memory_order_relaxed));
    const double crackle = SoundShared::level(shared.crackle.load(std::memory_order_relaxed));
    const double r = rate;

    for (float& sample : out) {
        double s = 0;

        humLevel += (hum - humLevel) * humFollow;
        if (humLevel > humAudible) {
            humPhase += humHz / r;
            if (humPhase >= 1.0)
                humPhase -= 1.0;
            const double p = humPhase;
            // A 100 Hz sawtooth with a third-harmonic sine, lightly shaped.
            s += (0.25 * std::sin(twoPi * 0.07 * p) + 0.75) * humLevel *
                 (0.6 * (2.0 * p - 1.0) + 0.4 * std::sin(3.0 * twoPi * p)) * humGain;
        }

        if (crackle > 0 && noise() < crackle * popChance)
            crackleEnv = 0.4 + 0.6 * noise();
        // A pop that has started decays to its end, even when the crackle level has dropped to 0.
        if (crackleEnv > popAudible) {
            s += crackleEnv * (2.0 * noise() - 1.0) * crackleGain;
            crackleEnv *= popDecay;
        }

        // Each cue ends on the first sample past its length; that sample still sounds.
        if (tick >= 0) {
            const double t = double(tick) / r;
            s += std::sin(twoPi * 1320.0 * t) * std::exp(-45.0 * t) * 0.25;
            tick = t > tickLength ? -1 : tick + 1;
        }

        if (go >= 0) {
            const double t = double(go) / r;
            const double f = 520.0 + 1400.0 * std::min(4.0 * t, 1.0); // 520 Hz up to 1920 Hz in 0.25 s
            goPhase += f / r;
            s += std::sin(twoPi * goPhase) * std::exp(-6.0 * t) * 0.22;
            go = t > goLength ? -1 : go + 1;
        }

        if (poof >= 0) {
            const double t = double(poof) / r;
            const double f = 38.0 + 90.0 * std::exp(-5.0 * t); // a thump falling from 128 Hz
            poofPhase += f / r;
            // Noise through a one-pole low-pass that closes over time.
            const double k = 0.02 + 0.35 * std::exp(-3.5 * t);
            noiseLow += k * ((2.0 * noise() - 1.0) - noiseLow);
            s += std::sin(twoPi * poofPhase) * std::exp(-7.0 * t) * 0.55 +
                 std::min(200.0 * t, 1.0) * std::exp(-2.8 * t) * noiseLow * 0.9;
            poof = t > poofLength ? -1 : poof + 1;
        }

        if (win >= 0) {
            const double t = double(win) / r;
            const auto note = static_cast<std::int64_t>(t / winNoteLength);
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(note, 3));
            winPhase += winNotes[n] / r;
            // The first three notes die away quickly; the last rings on.
            const double decay = note < 3 ? 14.0 : 3.0;
            s += std::sin(twoPi * winPhase) * std::exp(-(t - winNoteLength * double(n)) * decay) * 0.2;
            win = t > winLength ? -1 : win + 1;
        }

        sample = static_cast<float>(std::clamp(s, -1.0, 1.0));
    }
}
