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

constexpr double winShortDecay = 14.0;
constexpr double winLastDecay = 3.0;

double stepFor(double perSecond, double rate)
{
    return std::exp(-perSecond / rate);
}

void restart(SoundVoices::Decay& decay)
{
    decay.value = 1.0;
}

// The first sample n whose time n / rate is past `seconds`.
std::int64_t firstSamplePast(double seconds, double rate)
{
    auto n = std::max<std::int64_t>(0, static_cast<std::int64_t>(seconds * rate) - 2);
    while (!(double(n) / rate > seconds))
        ++n;
    return n;
}

// The first sample n at which the win's note index, the whole part of (n / rate) / 0.11, reaches `note`.
std::int64_t firstSampleOfNote(std::int64_t note, double rate)
{
    auto n = std::max<std::int64_t>(0, static_cast<std::int64_t>(double(note) * winNoteLength * rate) - 2);
    while (static_cast<std::int64_t>(double(n) / rate / winNoteLength) < note)
        ++n;
    return n;
}

} // namespace

SoundVoices::SoundVoices(double rate)
    : rate(rate), secondsPerSample(1.0 / rate),
      humStep(humHz / rate), winSteps{winNotes[0] / rate, winNotes[1] / rate, winNotes[2] / rate, winNotes[3] / rate},
      tickEnd(firstSamplePast(tickLength, rate)), goEnd(firstSamplePast(goLength, rate)),
      poofEnd(firstSamplePast(poofLength, rate)),
      winEnd(firstSamplePast(winLength, rate)), winNoteStarts{0, firstSampleOfNote(1, rate), firstSampleOfNote(2, rate),
                                                              firstSampleOfNote(3, rate)}
{
    tickDecay.step = stepFor(45.0, rate);
    goDecay.step = stepFor(6.0, rate);
    poofBodyDecay.step = stepFor(7.0, rate);
    poofPitchDecay.step = stepFor(5.0, rate);
    poofFilterDecay.step = stepFor(3.5, rate);
    poofNoiseDecay.step = stepFor(2.8, rate);
}

double SoundVoices::sineOfCycles(double cycles)
{
    // To the nearest whole cycle: r in [-0.5, 0.5].
    double r = cycles - double(static_cast<std::int64_t>(cycles));
    if (r >= 0.5)
        r -= 1.0;
    else if (r < -0.5)
        r += 1.0;
    // Mirrored into a quarter cycle, where the series converges fast.
    if (r > 0.25)
        r = 0.5 - r;
    else if (r < -0.25)
        r = -0.5 - r;
    const double x = twoPi * r;
    const double x2 = x * x;
    // Taylor series to x^15; the first term left out is below 1e-11 at pi/2.
    double sum = -1.0 / 1307674368000.0;
    sum = sum * x2 + 1.0 / 6227020800.0;
    sum = sum * x2 - 1.0 / 39916800.0;
    sum = sum * x2 + 1.0 / 362880.0;
    sum = sum * x2 - 1.0 / 5040.0;
    sum = sum * x2 + 1.0 / 120.0;
    sum = sum * x2 - 1.0 / 6.0;
    sum = sum * x2 + 1.0;
    return sum * x;
}

double SoundVoices::noise()
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return double(seed) * (1.0 / 4294967295.0);
}

void SoundVoices::render(std::span<float> out, SoundShared& shared)
{
    const std::uint32_t cues = shared.pending.exchange(0, std::memory_order_relaxed);
    // A cue that is sounding already starts again from its beginning.
    if (cues & tickBit) {
        tick = 0;
        restart(tickDecay);
    }
    if (cues & goBit) {
        go = 0;
        goPhase = 0;
        restart(goDecay);
    }
    if (cues & poofBit) {
        poof = 0;
        poofPhase = 0;
        restart(poofBodyDecay);
        restart(poofPitchDecay);
        restart(poofFilterDecay);
        restart(poofNoiseDecay);
    }
    if (cues & winBit) {
        win = 0;
        winPhase = 0;
        winNote = -1;
    }

    const double hum = SoundShared::level(shared.hum.load(std::memory_order_relaxed));
    const double crackle = SoundShared::level(shared.crackle.load(std::memory_order_relaxed));
    const double dt = secondsPerSample;

    for (float& sample : out) {
        double s = 0;

        humLevel += (hum - humLevel) * humFollow;
        if (humLevel > humAudible) {
            humPhase += humStep;
            if (humPhase >= 1.0)
                humPhase -= 1.0;
            const double p = humPhase;
            // A 100 Hz sawtooth with a third-harmonic sine, lightly shaped.
            s += (0.25 * sineOfCycles(0.07 * p) + 0.75) * humLevel *
                 (0.6 * (2.0 * p - 1.0) + 0.4 * sineOfCycles(3.0 * p)) * humGain;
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
            const double t = double(tick) * dt;
            s += sineOfCycles(1320.0 * t) * tickDecay.next() * 0.25;
            tick = tick >= tickEnd ? -1 : tick + 1;
        }

        if (go >= 0) {
            const double t = double(go) * dt;
            const double f = 520.0 + 1400.0 * std::min(4.0 * t, 1.0); // 520 Hz up to 1920 Hz in 0.25 s
            goPhase += f * dt;
            s += sineOfCycles(goPhase) * goDecay.next() * 0.22;
            go = go >= goEnd ? -1 : go + 1;
        }

        if (poof >= 0) {
            const double t = double(poof) * dt;
            const double f = 38.0 + 90.0 * poofPitchDecay.next(); // a thump falling from 128 Hz
            poofPhase += f * dt;
            // Noise through a one-pole low-pass that closes over time.
            const double k = 0.02 + 0.35 * poofFilterDecay.next();
            noiseLow += k * ((2.0 * noise() - 1.0) - noiseLow);
            s += sineOfCycles(poofPhase) * poofBodyDecay.next() * 0.55 +
                 std::min(200.0 * t, 1.0) * poofNoiseDecay.next() * noiseLow * 0.9;
            poof = poof >= poofEnd ? -1 : poof + 1;
        }

        if (win >= 0) {
            // The note: the whole part of t / 0.11, the fourth held from there on.
            const std::size_t n = win >= winNoteStarts[3]   ? 3
                                  : win >= winNoteStarts[2] ? 2
                                  : win >= winNoteStarts[1] ? 1
                                                            : 0;
            winPhase += winSteps[n];
            // The first three notes die away quickly; the last rings on. A new note starts its decay
            // from the note's own start.
            if (std::int64_t(n) != winNote) {
                const double decay = n < 3 ? winShortDecay : winLastDecay;
                const double t = double(win) / rate;
                winDecay.value = std::exp(-(t - winNoteLength * double(n)) * decay);
                winDecay.step = stepFor(decay, rate);
                winNote = std::int64_t(n);
            }
            s += sineOfCycles(winPhase) * winDecay.next() * 0.2;
            win = win >= winEnd ? -1 : win + 1;
        }

        sample = static_cast<float>(std::clamp(s, -1.0, 1.0));
    }
}
