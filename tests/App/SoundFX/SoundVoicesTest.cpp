/*
 * Tests the voice renderer, which takes posted cue bits and two levels from SoundShared and writes
 * clamped float samples. Each cue is compared with a second implementation built from plain
 * formulas, and its length and pitch are checked separately. Further tests follow the state kept
 * between buffers: cue counters, noise seed, hum level and phase, and the crackle's envelope. That
 * state sits in SoundVoices, so the order and number of render calls matter, and a test that needs
 * a clean start makes a new object. The rate is 48 kHz throughout.
 */
#include "App/SoundFX/SoundVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double rate = 48000.0;

std::vector<float> render(SoundVoices& voices, SoundShared& shared, std::size_t count)
{
    std::vector<float> out(count, 99.0f); // anything the renderer leaves unwritten shows
    voices.render(out, shared);
    return out;
}

void setLevels(SoundShared& shared, double hum, double crackle)
{
    shared.hum.store(SoundShared::levelBits(hum));
    shared.crackle.store(SoundShared::levelBits(crackle));
}

// Converts seconds to a sample count, rounded down: 0.5 s is 24000 samples.
std::size_t at(double seconds)
{
    return static_cast<std::size_t>(seconds * rate);
}

// The mean frequency over [from, to) seconds, from the sign changes of the signal.
double zeroCrossingHz(const std::vector<float>& samples, double from, double to)
{
    // A cycle changes sign twice, hence the division by two. The 1320 Hz tick over 0.12 s has 316
    // changes, and 316 / 0.24 gives about 1317 Hz. The loop starts one past the window's first
    // sample so that i - 1 stays inside the window.
    int crossings = 0;
    for (std::size_t i = at(from) + 1; i < at(to); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    return crossings / (2.0 * (to - from));
}

// Reads the position of the voice behind a cue bit: the number of samples played so far, or -1
// once it has ended. A bit not listed falls through to win.
std::int64_t counter(const SoundVoices& voices, std::uint32_t bit)
{
    switch (bit) {
    case SoundVoices::tickBit:
        return voices.tick;
    case SoundVoices::goBit:
        return voices.go;
    case SoundVoices::poofBit:
        return voices.poof;
    default:
        return voices.win;
    }
}

TEST(SoundVoices, SilenceIsExactlyZero)
{
    SoundVoices voices(rate);
    SoundShared shared;
    const auto out = render(voices, shared, at(2.0));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(voices.seed, SoundVoices::initialSeed) << "no noise is drawn while nothing sounds";
}

TEST(SoundVoices, NoiseIsTheThirtyTwoBitXorshiftFromItsSeed)
{
    SoundVoices voices(rate);
    for (const std::uint32_t expected : {1359758873u, 3761132862u, 2075758394u}) {
        // Each call steps the seed once and returns it divided by the largest 32-bit value, so the
        // result lies within 0 to 1.
        const double u = voices.noise();
        EXPECT_EQ(voices.seed, expected);
        EXPECT_DOUBLE_EQ(u, expected / 4294967295.0);
    }
}

TEST(SoundVoices, TheFastSineAgreesWithTheLibraryOnesOverEveryPhaseTheVoicesReach)
{
    // The step does not divide a cycle evenly, so successive cycles are sampled at different
    // phases and not at the same few points.
    double worst = 0;
    // Whole cycles to thousands of cycles (the cue phases are never wrapped), and either sign.
    for (double cycles = -3.0; cycles < 4000.0; cycles += 0.000731)
        worst = std::max(worst, std::abs(SoundVoices::sineOfCycles(cycles) - std::sin(2.0 * M_PI * cycles)));
    EXPECT_LT(worst, 1e-9);
}

// The voices straight from their formulas, with the library's sin and exp at every sample: what the
// renderer's running decays and fast sine must match to far below a float sample's resolution.
struct ReferenceVoices {
    std::uint32_t seed = SoundVoices::initialSeed;
    // Repeats the generator instead of calling the renderer's, so an error there cannot cancel
    // itself out in the comparison.
    double noise()
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed / 4294967295.0;
    }

    std::vector<double> render(std::uint32_t cue, std::size_t count)
    {
        std::vector<double> out(count, 0.0);
        // Phases are summed sample by sample, in cycles, because the pitch changes while a cue
        // sounds; frequency times t would jump in phase at each change.
        double goPhase = 0, poofPhase = 0, winPhase = 0, noiseLow = 0;
        const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
        for (std::size_t i = 0; i < count; ++i) {
            const double t = double(i) / rate;
            double s = 0;
            // The cue ends once the previous sample was past its length, so one sample beyond 0.12
            // s still sounds. For i = 0 the unsigned i - 1 wraps to a huge number, and the test i
            // > 0 is what keeps the first sample in.
            if (cue == SoundVoices::tickBit && !(double(i - 1) / rate > 0.12 && i > 0))
                s = std::sin(2 * M_PI * 1320 * t) * std::exp(-45 * t) * 0.25;
            if (cue == SoundVoices::goBit && !(i > 0 && double(i - 1) / rate > 0.6)) {
                // The pitch climbs from 520 Hz at the start to 1920 Hz at 0.25 s, where the min()
                // holds it.
                goPhase += (520 + 1400 * std::min(4 * t, 1.0)) / rate;
                s = std::sin(2 * M_PI * goPhase) * std::exp(-6 * t) * 0.22;
            }
            if (cue == SoundVoices::poofBit && !(i > 0 && double(i - 1) / rate > 1.6)) {
                poofPhase += (38 + 90 * std::exp(-5 * t)) / rate;
                // The noise passes through a one-pole low-pass whose coefficient falls from 0.37
                // towards 0.02, so the sound grows duller as it fades. One noise value is drawn
                // per sample; any extra draw would shift the sequence away from the renderer's.
                const double k = 0.02 + 0.35 * std::exp(-3.5 * t);
                noiseLow += k * ((2 * noise() - 1) - noiseLow);
                s = std::sin(2 * M_PI * poofPhase) * std::exp(-7 * t) * 0.55 +
                    std::min(200 * t, 1.0) * std::exp(-2.8 * t) * noiseLow * 0.9;
            }
            if (cue == SoundVoices::winBit && !(i > 0 && double(i - 1) / rate > 1.4)) {
                // Each note lasts 0.11 s and the last is held: t = 0.25 gives note 2 at 1568 Hz,
                // while t = 0.5 gives 4, limited to index 3. The decay counts from the start of
                // the note, here 0.33 s, and is slower for the held one.
                const auto note = static_cast<std::int64_t>(t / 0.11);
                const auto n = std::min<std::int64_t>(note, 3);
                winPhase += notes[n] / rate;
                s = std::sin(2 * M_PI * winPhase) * std::exp(-(t - 0.11 * double(n)) * (note < 3 ? 14 : 3)) * 0.2;
            }
            out[i] = std::clamp(s, -1.0, 1.0);
        }
        return out;
    }
};

class SoundCueWaveform : public testing::TestWithParam<std::uint32_t> {};

TEST_P(SoundCueWaveform, FollowsItsFormulaSampleBySample)
{
    SoundVoices voices(rate);
    SoundShared shared;
    shared.pending = GetParam();
    // 1.8 s is longer than the longest cue, so the silence after the end is compared as well.
    const auto out = render(voices, shared, at(1.8));
    const auto expected = ReferenceVoices().render(GetParam(), out.size());
    double worst = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(double(out[i]) - expected[i]));
    EXPECT_LT(worst, 1e-7) << "a float sample's own rounding is up to 3e-8 here";
}

std::string cueName(const testing::TestParamInfo<std::uint32_t>& info)
{
    switch (info.param) {
    case SoundVoices::tickBit:
        return "Tick";
    case SoundVoices::goBit:
        return "Go";
    case SoundVoices::poofBit:
        return "Poof";
    default:
        return "Win";
    }
}

INSTANTIATE_TEST_SUITE_P(EachCue, SoundCueWaveform,
                         testing::Values(SoundVoices::tickBit, SoundVoices::goBit, SoundVoices::poofBit,
                                         SoundVoices::winBit),
                         cueName);

struct CueCase {
    const char* name;
    std::uint32_t bit;
    // The last sample that sounds: the first whose time is past the cue's length.
    std::int64_t lastSample;
};

class SoundCueLength : public testing::TestWithParam<CueCase> {};

TEST_P(SoundCueLength, EndsOnTheFirstSamplePastItsLengthAndLeavesExactSilence)
{
    const CueCase& cue = GetParam();
    SoundVoices voices(rate);
    SoundShared shared;
    shared.pending = cue.bit;
    // Renders samples 0 up to lastSample - 1. The next buffer therefore begins with the final
    // sounding sample, which also checks that an end falling on a buffer's edge is handled.
    auto out = render(voices, shared, std::size_t(cue.lastSample));
    EXPECT_EQ(counter(voices, cue.bit), cue.lastSample) << "still sounding one sample before its end";
    const auto rest = render(voices, shared, at(0.5));
    EXPECT_NE(rest.front(), 0.0f) << "the sample past the length still sounds";
    EXPECT_EQ(counter(voices, cue.bit), -1);
    EXPECT_TRUE(std::all_of(rest.begin() + 1, rest.end(), [](float s) { return s == 0.0f; }));
}

// At 48 kHz: tick 0.12 s, go 0.6 s, poof 1.6 s, win 1.4 s.
INSTANTIATE_TEST_SUITE_P(At48kHz, SoundCueLength,
                         testing::Values(CueCase{"Tick", SoundVoices::tickBit, 5761},
                                         CueCase{"Go", SoundVoices::goBit, 28801},
                                         CueCase{"Poof", SoundVoices::poofBit, 76801},
                                         CueCase{"Win", SoundVoices::winBit, 67201}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PitchCase {
    const char* name;
    std::uint32_t bit;
    double from;
    double to;
    double hz;
};

class SoundCuePitch : public testing::TestWithParam<PitchCase> {};

TEST_P(SoundCuePitch, SoundsAtItsFrequency)
{
    const PitchCase& pitch = GetParam();
    SoundVoices voices(rate);
    SoundShared shared;
    shared.pending = pitch.bit;
    const auto out = render(voices, shared, at(1.5));
    EXPECT_NEAR(zeroCrossingHz(out, pitch.from, pitch.to), pitch.hz, pitch.hz * 0.02);
}

// The windows keep a few milliseconds away from note changes, so one pitch alone is measured. For
// the rising part, the mean of a steady rise is its value in the middle: at 0.03 s that is 520 +
// 168 = 688 Hz.
INSTANTIATE_TEST_SUITE_P(
    At48kHz, SoundCuePitch,
    testing::Values(PitchCase{"Tick", SoundVoices::tickBit, 0.0, 0.12, 1320.0},
                    // The chirp rises by 5600 Hz a second for its first 0.25 s, then holds 1920 Hz.
                    PitchCase{"GoRising", SoundVoices::goBit, 0.01, 0.05, 520.0 + 5600.0 * 0.03},
                    PitchCase{"GoAtTop", SoundVoices::goBit, 0.3, 0.55, 1920.0},
                    PitchCase{"WinFirstNoteC6", SoundVoices::winBit, 0.005, 0.105, 1046.5},
                    PitchCase{"WinSecondNoteE6", SoundVoices::winBit, 0.115, 0.215, 1318.5},
                    PitchCase{"WinThirdNoteG6", SoundVoices::winBit, 0.225, 0.325, 1568.0},
                    PitchCase{"WinLastNoteC7RingsOn", SoundVoices::winBit, 0.4, 1.35, 2093.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundVoices, ACuePostedTwiceBeforeABufferSoundsOnceAndAPostWhileSoundingRestartsIt)
{
    SoundShared once;
    SoundVoices single(rate);
    once.pending |= SoundVoices::tickBit;
    const auto expected = render(single, once, 1000);

    SoundShared twice;
    SoundVoices doubled(rate);
    twice.pending |= SoundVoices::tickBit;
    twice.pending |= SoundVoices::tickBit;
    EXPECT_EQ(render(doubled, twice, 1000), expected);
    EXPECT_EQ(twice.pending.load(), 0u) << "the buffer took the cue";
    // The counter equals the samples rendered so far; a second start within the buffer would have
    // left it lower.
    EXPECT_EQ(doubled.tick, 1000) << "and did not start it again";

    twice.pending |= SoundVoices::tickBit;
    // The match with the first render shows that a restart resets phase and decay, not only the
    // position.
    EXPECT_EQ(render(doubled, twice, 1000), expected) << "posted again while sounding: from its beginning";
}

TEST(SoundVoices, OnlyTheLowByteOfThePendingWordCounts)
{
    SoundVoices voices(rate);
    SoundShared shared;
    // Every bit above the low byte is set. None may start a voice, yet the whole word has to be
    // cleared, or the stray bits would stay pending.
    shared.pending = 0xffffff00u;
    const auto out = render(voices, shared, 1000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(shared.pending.load(), 0u);
}

TEST(SoundVoices, EverySampleIsClampedAtFullLevelsWithEveryVoice)
{
    SoundVoices voices(rate);
    SoundShared shared;
    setLevels(shared, 1.0, 1.0);
    shared.pending = SoundVoices::tickBit | SoundVoices::goBit | SoundVoices::poofBit | SoundVoices::winBit;
    const auto out = render(voices, shared, at(0.5));
    const auto [low, high] = std::minmax_element(out.begin(), out.end());
    EXPECT_GE(*low, -1.0f);
    EXPECT_LE(*high, 1.0f);
    // Reaching exactly full scale shows that the clamp was at work. Without it the range checks
    // above could pass merely because the mix was too quiet.
    EXPECT_TRUE(*low == -1.0f || *high == 1.0f) << "the sum goes past full scale somewhere and is clipped there";
}

TEST(SoundVoices, TheHumFadesInAt100HzAndFadesBackToExactSilence)
{
    SoundVoices voices(rate);
    SoundShared shared;
    setLevels(shared, 1.0, 0.0);
    // Renders one time constant of the fade, after which the level should stand at 1 - 1/e, about
    // 0.632.
    render(voices, shared, at(0.026));
    // About 26 ms to come within 1/e of the level, at any buffer size.
    EXPECT_NEAR(voices.humLevel, 1.0 - std::exp(-1.0), 0.01);

    render(voices, shared, at(0.5));
    const auto settled = render(voices, shared, at(0.1));
    // At 100 Hz a period is 480 samples, so a settled hum repeats itself at that distance. The
    // minimum on the largest sample below rules out silence, which would also repeat.
    const std::size_t period = at(0.01);
    float largest = 0;
    for (std::size_t i = 0; i + period < settled.size(); ++i) {
        EXPECT_NEAR(settled[i], settled[i + period], 1e-4) << "at " << i;
        largest = std::max(largest, std::abs(settled[i]));
    }
    EXPECT_GT(largest, 0.05f);

    setLevels(shared, 0.0, 0.0);
    const auto fading = render(voices, shared, at(0.5));
    EXPECT_NE(fading.front(), 0.0f) << "no click: the hum fades out";
    // A purely exponential fade would only come near zero; the exact 0 means the level is cut off
    // at some point.
    EXPECT_EQ(fading.back(), 0.0f);
    const double phase = voices.humPhase;
    const auto after = render(voices, shared, 1000);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(voices.humPhase, phase) << "a silent hum stands still";
}

TEST(SoundVoices, APopThatHasStartedDecaysToItsEndAfterTheCrackleStops)
{
    SoundVoices voices(rate);
    SoundShared shared;
    setLevels(shared, 0.0, 1.0);
    int buffers = 0;
    // Renders one sample at a time so that the loop stops right as a pop begins, with its envelope
    // still high. The limit of 100000 samples is about 2.1 s and keeps the test from running
    // forever if no pop comes.
    do {
        render(voices, shared, 1);
    } while (voices.crackleEnv <= 0.5 && ++buffers < 100000);
    ASSERT_GT(voices.crackleEnv, 0.5) << "full crackle pops within a couple of seconds";

    setLevels(shared, 0.0, 0.0);
    // With the crackle at 0 no new pop can start, so what sounds here is the tail alone. Sample
    // 300 is still well above the cutoff, as 0.5 * 0.985^300 is about 0.005; from an envelope of 1
    // the tail would take about 457 samples, hence the silence checked from 500 on.
    const auto out = render(voices, shared, at(0.1));
    // From above 0.5 down past 0.001 at 0.985 a sample: about 400 samples.
    EXPECT_NE(out[300], 0.0f);
    EXPECT_LE(voices.crackleEnv, 0.001);
    EXPECT_TRUE(std::all_of(out.begin() + 500, out.end(), [](float s) { return s == 0.0f; }));
}

TEST(SoundVoices, AStoredNaNOrOutOfRangeLevelWordPlaysAsTheHeldLevel)
{
    SoundVoices voices(rate);
    SoundShared shared;
    // Written straight into the words, past levelBits(), so the renderer itself has to hold the
    // level in range: NaN and -3 play as 0, and 7 as 1.
    shared.hum = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
    shared.crackle = std::bit_cast<std::uint64_t>(-3.0);
    const auto silent = render(voices, shared, 1000);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(voices.humLevel, 0.0);

    shared.hum = std::bit_cast<std::uint64_t>(7.0);
    render(voices, shared, at(1.0));
    // One second is many time constants of the fade, so the level has all but reached its target,
    // which must be 1 and not 7.
    EXPECT_NEAR(voices.humLevel, 1.0, 1e-6);
}

} // namespace
