/*
 * Steps a GeneratorEngine with chosen watts, time, settings and noise, then checks its public
 * fields and the score, stress and rattle derived from them. A challenge moves between
 * underpowered, steady and overload until the round completes or the overload grace runs out; the
 * latter leads through blowing to blown. Complete and blown hold until reset(). The expected
 * numbers rest on the default settings: full light at 200 W in free ride, and in a challenge a
 * band of 120 to 180 W, 1.5 s of grace and a 60 s round.
 */
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Generator/Blowout.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <random>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");
// The usual step length, 25 steps to the second. It has no exact binary form, so sums of it are
// compared with a tolerance.
constexpr double tick = 0.04;

GeneratorSettings challenge()
{
    GeneratorSettings settings;
    settings.mode = GeneratorMode::challenge;
    return settings;
}

GeneratorSettings gentle(GeneratorSettings settings)
{
    settings.gentleEffects = true;
    return settings;
}

// Steps until the condition changes to `until` or `limit` ticks have passed; gives the ticks taken.
int stepUntil(GeneratorEngine& engine, GeneratorCondition until, double watts, const GeneratorSettings& settings,
              int limit = 10000)
{
    // The condition is tested after a step, so the result is at least 1 even if the engine already
    // had that condition.
    for (int ticks = 1; ticks <= limit; ++ticks) {
        // Zero noise keeps sputter and flicker out of the brightness.
        engine.step(watts, tick, settings, 0);
        if (engine.condition == until)
            return ticks;
    }
    // Callers that only need to arrive assert a result above 0, which turns this into a failure.
    return -1;
}

// Copies the engine's readable state so that two moments can be compared as a whole. The running
// streak isn't among these fields, so a test that cares about it has to step on and look at
// bestStreak.
struct Snapshot {
    GeneratorCondition condition;
    double brightness, elapsed, inRange, bestStreak, overloadTime, blowTime;
    explicit Snapshot(const GeneratorEngine& e)
        : condition(e.condition), brightness(e.brightness), elapsed(e.elapsed), inRange(e.inRange),
          bestStreak(e.bestStreak), overloadTime(e.overloadTime), blowTime(e.blowTime)
    {}
    // Compares doubles with ==, so 0.0 equals -0.0 here; bits() further down is the stricter
    // check.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
    friend void PrintTo(const Snapshot& s, std::ostream* os)
    {
        *os << generatorConditionText(s.condition).toStdString() << " b=" << s.brightness << " elapsed=" << s.elapsed
            << " inRange=" << s.inRange << " best=" << s.bestStreak << " overload=" << s.overloadTime
            << " blow=" << s.blowTime;
    }
};

} // namespace

// --- dt -------------------------------------------------------------------------------------------

namespace {

struct DtCase {
    const char* name;
    double dt;
    bool applied;
    double advance; // game time the step adds when applied
    friend void PrintTo(const DtCase& c, std::ostream* os) { *os << c.name; }
};

class GeneratorEngineDt : public testing::TestWithParam<DtCase> {};

} // namespace

// A steady engine gets a second step at 10 W with the row's dt. An accepted dt must move the
// condition and brightness even if it adds no time; a rejected one must leave the snapshot as it
// was.
TEST_P(GeneratorEngineDt, AdvancesCappedOrNotAtAll)
{
    const GeneratorSettings settings;
    GeneratorEngine engine;
    engine.step(150, 0.1, settings, 0); // steady at 0.75
    const Snapshot before(engine);

    // 10 W lies below a fifth of full watts, so a step that was wrongly applied would show as
    // underpowered.
    engine.step(10, GetParam().dt, settings, 0);
    if (!GetParam().applied) {
        EXPECT_EQ(Snapshot(engine), before);
        return;
    }
    // A dt of 1.0 is capped at 0.25, which takes elapsed from 0.1 to 0.35.
    EXPECT_DOUBLE_EQ(engine.elapsed, 0.1 + GetParam().advance);
    EXPECT_EQ(engine.condition, GeneratorCondition::underpowered); // the watts still count
    EXPECT_DOUBLE_EQ(engine.brightness, 10.0 / 200);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorEngineDt,
    testing::Values(DtCase{"OneTick", tick, true, tick}, DtCase{"OneSecondCountsAsAQuarter", 1.0, true, 0.25},
                    DtCase{"AQuarterExactly", 0.25, true, 0.25}, DtCase{"ZeroAddsNoTime", 0.0, true, 0.0},
                    DtCase{"NegativeZeroAddsNoTime", -0.0, true, 0.0}, DtCase{"NegativeIsIgnored", -0.01, false, 0},
                    DtCase{"InfinityIsIgnored", inf, false, 0}, DtCase{"NotANumberIsIgnored", notANumber, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A step of no length still judges the watts, so returning to the band clears the overload without
// moving the round's clock.
TEST(GeneratorEngine, ZeroDtStillResetsTheChallengeTimers)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    // Ten ticks make 0.4 s of overload, well inside the 1.5 s grace, so the engine hasn't blown
    // yet.
    for (int i = 0; i < 10; ++i)
        engine.step(200, tick, settings, 0);
    ASSERT_EQ(engine.condition, GeneratorCondition::overload);
    ASSERT_GT(engine.overloadTime, 0.3);

    engine.step(150, 0.0, settings, 0);
    EXPECT_EQ(engine.condition, GeneratorCondition::steady);
    EXPECT_EQ(engine.overloadTime, 0);
    EXPECT_NEAR(engine.elapsed, 0.4, 1e-9);
}

// --- inputs that leave the engine untouched ------------------------------------------------------

namespace {

// One input or setting that must make the engine drop the step; change edits valid challenge
// settings in place.
struct IgnoredCase {
    const char* name;
    double watts;
    std::function<void(GeneratorSettings&)> change;
    friend void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }
};

class GeneratorEngineIgnores : public testing::TestWithParam<IgnoredCase> {};

} // namespace

TEST_P(GeneratorEngineIgnores, TheWholeStep)
{
    GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    // A valid step first, so the snapshot holds non-zero time and brightness, and a reset would
    // show as well as an update.
    engine.step(150, tick, settings, 0);
    const Snapshot before(engine);

    GetParam().change(settings);
    // Noise of 1 gives sputter and flicker their full effect, should the step be applied by
    // mistake.
    engine.step(GetParam().watts, tick, settings, 1);
    EXPECT_EQ(Snapshot(engine), before);
}

// The first three rows leave the settings valid and spoil only the watts. The others pass finite
// watts with one broken setting: 250 W, for example, would start an overload if the negative grace
// got through.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorEngineIgnores,
    testing::Values(IgnoredCase{"WattsNotANumber", notANumber, [](auto&) {}},
                    IgnoredCase{"WattsInfinite", inf, [](auto&) {}},
                    IgnoredCase{"WattsMinusInfinite", -inf, [](auto&) {}},
                    IgnoredCase{"LowerEqualsUpper", 150, [](auto& s) { s.lowerWatts = s.upperWatts; }},
                    IgnoredCase{"NegativeGrace", 250, [](auto& s) { s.overloadGrace = -1; }},
                    IgnoredCase{"SputterAboveOne", 50, [](auto& s) { s.sputter = 1.5; }},
                    IgnoredCase{"FullWattsNotANumber", 50, [](auto& s) { s.fullWatts = notANumber; }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- thresholds of one step ----------------------------------------------------------------------

namespace {

struct ThresholdCase {
    const char* name;
    GeneratorSettings settings;
    double watts;
    double noise;
    GeneratorCondition condition;
    double brightness;
    friend void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }
};

class GeneratorEngineThreshold : public testing::TestWithParam<ThresholdCase> {};

// Default settings are free ride, which is why 5000 W stays steady in the first table.
const GeneratorSettings freeRide;
// Taken from the defaults, so the expected flicker below follows them if they change.
const double grace = GeneratorSettings().overloadGrace;

} // namespace

// Each row takes one step on a new engine, so no earlier time or overload plays a part.
TEST_P(GeneratorEngineThreshold, GivesConditionAndBrightness)
{
    GeneratorEngine engine;
    engine.step(GetParam().watts, tick, GetParam().settings, GetParam().noise);
    EXPECT_EQ(engine.condition, GetParam().condition);
    EXPECT_NEAR(engine.brightness, GetParam().brightness, 1e-12);
}

using C = GeneratorCondition;

// Free-ride brightness is watts over 200, and below a fifth it is cut by noise times the sputter
// of 0.3. At 39.9 W with noise 0.5 that is 0.1995 * 0.85, about 0.1696. Noise is limited to 0 to
// 1, so 7 acts as 1 and 20 W gives 0.07.
INSTANTIATE_TEST_SUITE_P(
    FreeRide, GeneratorEngineThreshold,
    testing::Values(
        ThresholdCase{"NegativeWattsCountAsZero", freeRide, -50, 0.5, C::underpowered, 0},
        ThresholdCase{"ExactlyAFifthIsSteady", freeRide, 40, 1, C::steady, 0.2},
        ThresholdCase{"JustBelowAFifthSputters", freeRide, 39.9, 0.5, C::underpowered, 39.9 / 200 * (1 - 0.5 * 0.3)},
        ThresholdCase{"GentleEffectsDoNotSputter", gentle(freeRide), 39.9, 0.5, C::underpowered, 39.9 / 200},
        ThresholdCase{"NoiseAboveOneIsClamped", freeRide, 20, 7, C::underpowered, 0.1 * (1 - 0.3)},
        ThresholdCase{"NegativeNoiseCountsAsZero", freeRide, 20, -1, C::underpowered, 0.1},
        ThresholdCase{"NoiseNotANumberCountsAsZero", freeRide, 20, notANumber, C::underpowered, 0.1},
        ThresholdCase{"FullWattsIsFull", freeRide, 200, 1, C::steady, 1},
        ThresholdCase{"AboveFullNeverOverloads", freeRide, 5000, 1, C::steady, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Below the band brightness rises to 0.7 at 120 W, so 60 W gives 0.35 before sputter. Inside it
// climbs from 0.7 to 1.0, so 150 W, the middle, gives 0.85. Both edges belong to the band.
// Overload flicker grows with the square of the used grace: after one tick that is 0.04 / 1.5, so
// the dip is only about 0.0003.
INSTANTIATE_TEST_SUITE_P(
    Challenge, GeneratorEngineThreshold,
    testing::Values(ThresholdCase{"NegativeWattsCountAsZero", challenge(), -10, 0.5, C::underpowered, 0},
                    ThresholdCase{"BelowTheBandSputters", challenge(), 60, 0.5, C::underpowered,
                                  0.35 * (1 - 0.5 * 0.3)},
                    ThresholdCase{"GentleBelowTheBand", gentle(challenge()), 60, 0.5, C::underpowered, 0.35},
                    ThresholdCase{"AtTheLowerEdge", challenge(), 120, 1, C::steady, 0.7},
                    ThresholdCase{"InsideTheBand", challenge(), 150, 1, C::steady, 0.85},
                    ThresholdCase{"AtTheUpperEdge", challenge(), 180, 1, C::steady, 1.0},
                    ThresholdCase{"JustAboveTheBand", challenge(), 180.001, 1, C::overload,
                                  1 - 0.45 * (tick / grace) * (tick / grace)},
                    ThresholdCase{"OverloadWithoutNoiseIsFull", challenge(), 250, 0, C::overload, 1.0},
                    ThresholdCase{"GentleOverloadDoesNotFlicker", gentle(challenge()), 250, 1, C::overload, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- overload and blow-out -----------------------------------------------------------------------

TEST(GeneratorEngine, BlowsOnTheTickTheGraceIsUsedUp)
{
    // 1.5 s is 37.5 ticks: still overloaded after 37, blown on the 38th.
    GeneratorEngine engine;
    EXPECT_EQ(stepUntil(engine, C::blowing, 250, challenge()), 38);
    // The blow-out starts at time 0, where its level is 1.0; the tick that used up the grace adds
    // nothing to blowTime.
    EXPECT_EQ(engine.brightness, 1.0);
    EXPECT_EQ(engine.blowTime, 0);

    // 10 ticks of 0.04 s fall just short of 0.4 s in binary; the tolerance still blows on the 10th.
    GeneratorSettings settings = challenge();
    settings.overloadGrace = 0.4;
    // Without the reset the engine would still be blowing, and the next count would end after one
    // step.
    engine.reset();
    EXPECT_EQ(stepUntil(engine, C::blowing, 250, settings), 10);
}

TEST(GeneratorEngine, ATickInsideTheBandRestartsTheGrace)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    for (int i = 0; i < 37; ++i)
        engine.step(250, tick, settings, 0);
    ASSERT_EQ(engine.condition, C::overload);
    // 37 ticks use 1.48 s of the 1.5 s grace, one tick short of blowing.
    EXPECT_NEAR(engine.stress(settings), 1.48 / 1.5, 1e-9);
    EXPECT_EQ(engine.rattle(), RattleLevel::warning);

    engine.step(150, tick, settings, 0);
    EXPECT_EQ(engine.overloadTime, 0);
    EXPECT_EQ(engine.stress(settings), 0);
    EXPECT_EQ(engine.rattle(), RattleLevel::off);
    // The full 38 ticks are needed again. Had the grace only paused, the first tick would have
    // blown it.
    EXPECT_EQ(stepUntil(engine, C::blowing, 250, settings), 38);
}

TEST(GeneratorEngine, ZeroGraceBlowsAtOnce)
{
    GeneratorSettings settings = challenge();
    settings.overloadGrace = 0;
    GeneratorEngine engine;
    // Even a step of no length blows, since an overload time of 0 already reaches a grace of 0.
    engine.step(181, 0, settings, 0);
    EXPECT_EQ(engine.condition, C::blowing);
}

TEST(GeneratorEngine, BlowingFollowsTheKeyframesAndIgnoresTheWatts)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    ASSERT_GT(stepUntil(engine, C::blowing, 250, settings), 0);
    // The round's clock and the overload time both stop once the blow-out starts; these copies let
    // the end of the test prove it.
    const double elapsed = engine.elapsed;
    const double overloadTime = engine.overloadTime;

    int ticks = 0;
    double before = 0;
    // The tick limit ends the loop after at most 4 s of blow-out, twice its length, if blown is
    // not reached.
    while (engine.condition == C::blowing && ticks < 100) {
        // Keeps the time before the latest step, so the checks below can show that the step which
        // ended the blow-out was the one crossing poof.
        before = engine.blowTime;
        // Swings between 500 W and 0 W with full noise; neither may change the level or stop the
        // blow-out.
        engine.step(ticks % 2 ? 0 : 500, tick, settings, 1);
        ++ticks;
        if (engine.blowTime < Blowout::poof) {
            ASSERT_EQ(engine.condition, C::blowing) << engine.blowTime;
            EXPECT_EQ(engine.brightness, Blowout::level(engine.blowTime)) << engine.blowTime;
            EXPECT_EQ(engine.rattle(), RattleLevel::meltdown);
            EXPECT_EQ(engine.stress(settings), 1);
        }
    }
    // Blown on the first step at 2 s or more, and not before.
    EXPECT_EQ(engine.condition, C::blown);
    EXPECT_GE(engine.blowTime, Blowout::poof);
    EXPECT_LT(before, Blowout::poof);
    EXPECT_EQ(engine.brightness, 0);
    EXPECT_EQ(engine.elapsed, elapsed);
    EXPECT_EQ(engine.overloadTime, overloadTime);
    EXPECT_TRUE(engine.finished());
    EXPECT_EQ(engine.rattle(), RattleLevel::off);
    EXPECT_EQ(engine.stress(settings), 1);

    // Blown is final: good watts don't bring the engine back, and the snapshot must stay the same.
    const Snapshot blown(engine);
    engine.step(150, tick, settings, 0);
    EXPECT_EQ(Snapshot(engine), blown);
}

TEST(GeneratorEngine, BlowingBrightnessAtTheKeyframeTimes)
{
    // Quarter-second ticks add up exactly, so the second lands on 0.5 s, where the level drops to 0.08.
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    ASSERT_GT(stepUntil(engine, C::blowing, 250, settings), 0);
    // One step from blowTime 0 lands exactly on the 0.16 s keyframe, with no rounding built up
    // from shorter ticks.
    engine.step(0, 0.16, settings, 0);
    EXPECT_EQ(engine.brightness, 0.3);
    engine.reset();
    ASSERT_GT(stepUntil(engine, C::blowing, 250, settings), 0);
    // 0.25 s lies between the keyframes at 0.16 and 0.28 s, so the dip's level still holds.
    engine.step(0, 0.25, settings, 0);
    EXPECT_EQ(engine.brightness, 0.3);
    engine.step(0, 0.25, settings, 0);
    EXPECT_EQ(engine.brightness, 0.08);
}

// With gentle effects the flashes give way to brightness 1 - blowTime / 2. A quarter second
// therefore takes off 0.125, giving 0.875 after the first step. The blow-out still lasts 2 s and
// ends dark.
TEST(GeneratorEngine, GentleEffectsFadeTheBlowoutLinearly)
{
    const GeneratorSettings settings = gentle(challenge());
    GeneratorEngine engine;
    ASSERT_GT(stepUntil(engine, C::blowing, 250, settings), 0);
    const double expected[] = {0.875, 0.75, 0.625, 0.5, 0.375, 0.25, 0.125};
    for (const double brightness : expected) {
        engine.step(0, 0.25, settings, 1);
        EXPECT_EQ(engine.condition, C::blowing);
        EXPECT_DOUBLE_EQ(engine.brightness, brightness) << engine.blowTime;
    }
    engine.step(0, 0.25, settings, 1);
    EXPECT_EQ(engine.blowTime, 2.0);
    EXPECT_EQ(engine.condition, C::blown);
    EXPECT_EQ(engine.brightness, 0);
}

// --- a round -------------------------------------------------------------------------------------

TEST(GeneratorEngine, SixtySecondRoundCompletesOnTheLastTick)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    // 1499 ticks make 59.96 s, one tick short of the 60 s round.
    for (int i = 0; i < 1499; ++i)
        engine.step(150, tick, settings, 0.5);
    ASSERT_EQ(engine.condition, C::steady);
    EXPECT_FALSE(engine.finished());

    engine.step(150, tick, settings, 0.5);
    EXPECT_EQ(engine.condition, C::complete);
    EXPECT_TRUE(engine.finished());
    // Completion sets its own brightness, replacing the 0.85 that 150 W gives inside the band.
    EXPECT_EQ(engine.brightness, 0.65);
    EXPECT_LE(engine.elapsed, settings.duration);
    EXPECT_NEAR(engine.elapsed, 60, 1e-6);
    EXPECT_NEAR(engine.score(), 100, 1e-9);
    EXPECT_NEAR(engine.bestStreak, 60, 1e-6);
    EXPECT_EQ(engine.rattle(), RattleLevel::off);
    EXPECT_EQ(engine.stress(settings), 0);

    // A completed round is final too: neither an overload nor a long step may alter the result.
    const Snapshot complete(engine);
    engine.step(250, tick, settings, 1);
    engine.step(0, 1, settings, 1);
    EXPECT_EQ(Snapshot(engine), complete);
}

TEST(GeneratorEngine, ScoreIsTheShareOfTheRoundInsideTheBand)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    // With no time played the score is 0, not NaN.
    EXPECT_EQ(engine.score(), 0);
    for (int i = 0; i < 375; ++i) // 15 s below the band
        engine.step(80, tick, settings, 0);
    for (int i = 0; i < 1125; ++i) // 45 s inside it
        engine.step(150, tick, settings, 0);
    ASSERT_EQ(engine.condition, C::complete);
    // 45 of the 60 seconds were inside the band, which makes 75 percent.
    EXPECT_NEAR(engine.score(), 75, 1e-6);
    EXPECT_NEAR(engine.inRange, 45, 1e-6);
}

TEST(GeneratorEngine, OnlyTheRoundsShareOfALongTickCounts)
{
    GeneratorSettings settings = challenge();
    settings.duration = 1.0;
    GeneratorEngine engine;
    // A dt of 0.3 counts as 0.25, so three steps reach 0.75 s and the fourth reaches the 1.0 s
    // duration.
    for (int i = 0; i < 3; ++i)
        engine.step(150, 0.3, settings, 0);
    ASSERT_EQ(engine.condition, C::steady);
    engine.step(150, 0.3, settings, 0);
    EXPECT_EQ(engine.condition, C::complete);
    EXPECT_LE(engine.elapsed, 1.0);
    EXPECT_NEAR(engine.inRange, 1.0, 1e-12);
}

TEST(GeneratorEngine, TheLastTickEndsExactlyAtTheDuration)
{
    // Times whose difference rounds: elapsed + (duration - elapsed) is one step above duration.
    GeneratorSettings settings = challenge();
    settings.duration = 0.21950590923163546;
    GeneratorEngine engine;
    engine.step(150, 0.05441685842634912, settings, 0);
    // About 0.165 s is left, less than the 0.25 s passed in, so the step is cut to what remains.
    engine.step(150, 0.25, settings, 0);
    EXPECT_EQ(engine.condition, C::complete);
    // Compared exactly, because an elapsed time even one rounding step above the duration would
    // break the engine's upper limit.
    EXPECT_EQ(engine.elapsed, settings.duration);
}

// Grace and duration are both 1.0 s, and quarter-second steps add up exactly, so both limits are
// reached on the fourth step. The blow-out takes priority, and the game isn't finished until it
// has played out.
TEST(GeneratorEngine, BlowingWinsOverTheEndOfTheRound)
{
    GeneratorSettings settings = challenge();
    settings.duration = 1.0;
    settings.overloadGrace = 1.0;
    GeneratorEngine engine;
    for (int i = 0; i < 3; ++i)
        engine.step(250, 0.25, settings, 0);
    ASSERT_EQ(engine.condition, C::overload);
    engine.step(250, 0.25, settings, 0);
    EXPECT_EQ(engine.elapsed, 1.0);
    EXPECT_EQ(engine.condition, C::blowing);
    EXPECT_FALSE(engine.finished());
}

// Leaving the band on either side ends the running streak, while bestStreak keeps the longest so
// far. The runs inside last 0.4, 0.2 and 0.48 s, so the best stays 0.4 until the third passes it.
// inRange adds up all 27 ticks regardless of breaks.
TEST(GeneratorEngine, StreaksBreakOutsideTheBand)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    const auto run = [&](double watts, int ticks) {
        for (int i = 0; i < ticks; ++i)
            engine.step(watts, tick, settings, 0);
    };
    run(150, 10);
    run(80, 1);
    run(150, 5);
    EXPECT_NEAR(engine.bestStreak, 0.4, 1e-9);
    run(250, 1);
    run(150, 12);
    EXPECT_NEAR(engine.bestStreak, 0.48, 1e-9);
    EXPECT_NEAR(engine.inRange, 27 * tick, 1e-9);
}

TEST(GeneratorEngine, FreeRideKeepsNoScore)
{
    const GeneratorSettings settings;
    GeneratorEngine engine;
    // 3000 ticks are 120 s, twice the default duration, yet free ride doesn't complete. 150 W
    // would be inside the challenge band, but no time in range is counted.
    for (int i = 0; i < 3000; ++i)
        engine.step(150, tick, settings, 0);
    EXPECT_NEAR(engine.elapsed, 120, 1e-6);
    EXPECT_EQ(engine.condition, C::steady);
    EXPECT_EQ(engine.score(), 0);
    EXPECT_EQ(engine.inRange, 0);
}

TEST(GeneratorEngine, ResetGivesANewEngine)
{
    const GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    ASSERT_GT(stepUntil(engine, C::blown, 250, settings), 0);
    engine.reset();
    // Checked from blown, where elapsed, overloadTime and blowTime have all moved away from their
    // starting values.
    EXPECT_EQ(Snapshot(engine), Snapshot(GeneratorEngine()));
    engine.step(150, tick, settings, 0);
    EXPECT_EQ(engine.condition, C::steady); // a finished game plays again after a reset

    // Midway through a streak: the hidden streak starts over too, so a fresh tick is the whole best.
    for (int i = 0; i < 20; ++i)
        engine.step(150, tick, settings, 0);
    // The streak stands at 21 ticks here, or 0.84 s. If it survived the reset, the next tick would
    // report 0.88 s as the best.
    engine.reset();
    EXPECT_EQ(Snapshot(engine), Snapshot(GeneratorEngine()));
    engine.step(150, tick, settings, 0);
    EXPECT_DOUBLE_EQ(engine.bestStreak, tick);
}

TEST(GeneratorEngine, StressWithoutGraceIsFull)
{
    GeneratorEngine engine;
    // The fields are set by hand because step() ignores settings with a NaN grace, while stress()
    // must still give a usable number for them.
    engine.condition = C::overload;
    engine.overloadTime = 0.1;
    GeneratorSettings settings = challenge();
    EXPECT_NEAR(engine.stress(settings), 0.1 / 1.5, 1e-12);
    settings.overloadGrace = 0;
    EXPECT_EQ(engine.stress(settings), 1);
    settings.overloadGrace = notANumber;
    EXPECT_EQ(engine.stress(settings), 1);
    // 0.1 s over a grace of 0.05 s would be 2, so the ratio is limited to 1.
    settings.overloadGrace = 0.05;
    EXPECT_EQ(engine.stress(settings), 1);
}

// --- property ------------------------------------------------------------------------------------

TEST(GeneratorEngine, BrightnessStaysWithinZeroAndOneForAnyFiniteInputs)
{
    // A fixed seed makes a failing sequence and step repeatable with the same standard library;
    // the distributions may draw differently in another one.
    std::mt19937_64 random(20240611);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // All candidates are worked out before one is chosen, so the random draws inside a list are
    // used up even when another entry wins.
    const auto pick = [&](std::initializer_list<double> values) {
        return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
    };
    // The largest and smallest positive doubles push divisions and sums to where they overflow or
    // vanish.
    constexpr double huge = std::numeric_limits<double>::max();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();

    for (int sequence = 0; sequence < 500; ++sequence) {
        GeneratorSettings settings;
        settings.mode = random() % 2 ? GeneratorMode::free : GeneratorMode::challenge;
        settings.gentleEffects = random() % 2;
        settings.fullWatts = pick({uniform(1, 1000), tiny, huge, 1e-300});
        settings.lowerWatts = pick({uniform(1, 300), tiny, 1e-300});
        // Half of huge keeps the sum finite. Adding tiny to an ordinary number rounds away, which
        // leaves upper equal to lower and makes the settings invalid, so such draws are skipped
        // below.
        settings.upperWatts = settings.lowerWatts + pick({uniform(1, 300), tiny, huge / 2});
        settings.duration = pick({uniform(0.1, 120), tiny, huge});
        settings.overloadGrace = pick({uniform(0, 5), 0.0, tiny, huge});
        settings.sputter = pick({uniform(0, 1), 0.0, 1.0});
        if (!settings.isValid())
            continue; // the engine ignores these; the rule has its own table

        GeneratorEngine engine;
        for (int i = 0; i < 300; ++i) {
            // Scaling a draw from -1 to 1 covers almost the whole range of doubles; asking the
            // distribution for -huge to huge would overflow its width.
            const double watts = pick({uniform(-500, 1500), uniform(-1, 1) * 1e308, -huge, huge, 0.0, -0.0,
                                       settings.lowerWatts, settings.upperWatts});
            const double dt = pick({uniform(0, 0.1), uniform(-1, 3), 0.0, -0.0, huge, tiny});
            const double noise = pick({uniform(0, 1), uniform(-1e6, 1e6), -huge, huge});
            engine.step(watts, dt, settings, noise);
            // A NaN brightness fails this comparison as well, so no separate check is needed.
            ASSERT_GE(engine.brightness, 0) << "sequence " << sequence << " step " << i;
            ASSERT_LE(engine.brightness, 1) << "sequence " << sequence << " step " << i;
            const double stress = engine.stress(settings);
            ASSERT_TRUE(stress >= 0 && stress <= 1) << stress;
            // The small allowance above 100 is for rounding in the summed times.
            ASSERT_TRUE(engine.score() >= 0 && engine.score() <= 100 + 1e-9) << engine.score();
            if (settings.mode == GeneratorMode::challenge) {
                // Only a challenge stops at the duration; free ride may run past it. No tolerance
                // is given, since the last step is cut to fit.
                ASSERT_LE(engine.elapsed, settings.duration);
            }
        }
    }
}

// --- settings checked once -----------------------------------------------------------------------

namespace {

// Every field to the bit, so that a -0.0 or a different rounding shows.
std::array<std::uint64_t, 7> bits(const GeneratorEngine& e)
{
    // The fields are listed by hand, so one added to the engine must be added here to be compared.
    return {static_cast<std::uint64_t>(e.condition),    std::bit_cast<std::uint64_t>(e.brightness),
            std::bit_cast<std::uint64_t>(e.elapsed),    std::bit_cast<std::uint64_t>(e.inRange),
            std::bit_cast<std::uint64_t>(e.bestStreak), std::bit_cast<std::uint64_t>(e.overloadTime),
            std::bit_cast<std::uint64_t>(e.blowTime)};
}

} // namespace

// Runs two engines side by side, one checking plain settings in step() and one given settings
// checked beforehand. Their fields must match bit for bit after every step, so the two forms can
// stand in for each other.
TEST(GeneratorEngine, CheckedSettingsStepExactlyAsThePlainOnes)
{
    std::mt19937_64 random(18);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int sequence = 0; sequence < 200; ++sequence) {
        GeneratorSettings settings;
        settings.mode = random() % 2 ? GeneratorMode::free : GeneratorMode::challenge;
        settings.gentleEffects = random() % 4 == 0;
        settings.fullWatts = uniform(50, 400);
        settings.lowerWatts = uniform(50, 200);
        // Adding at least 1 keeps upper above lower. Together with the other ranges this keeps the
        // settings valid, which the unchecked dereference of from() below depends on.
        settings.upperWatts = settings.lowerWatts + uniform(1, 100);
        settings.duration = uniform(0.5, 5);
        settings.overloadGrace = uniform(0, 2);
        settings.sputter = uniform(0, 1);
        const ValidGeneratorSettings checked = *ValidGeneratorSettings::from(settings);

        GeneratorEngine plain;
        GeneratorEngine fast;
        for (int i = 0; i < 400 && !plain.finished(); ++i) {
            // Each input is drawn once and stored, so both engines see the same values. Watts
            // reach twice the upper limit to bring on overloads.
            const double watts = uniform(-50, 2 * settings.upperWatts);
            // About one step in twenty has an odd length, which brings in ignored negative times
            // and ones above the 0.25 s cap.
            const double dt = random() % 20 == 0 ? uniform(-0.1, 0.5) : tick;
            const double noise = uniform(-0.2, 1.2);
            plain.step(watts, dt, settings, noise);
            fast.step(watts, dt, checked, noise);
            ASSERT_EQ(bits(fast), bits(plain)) << "sequence " << sequence << " step " << i;
            ASSERT_EQ(fast.stress(settings), plain.stress(settings));
        }
    }
}

TEST(GeneratorEngine, InvalidSettingsHoldEveryPhase)
{
    GeneratorSettings settings = challenge();
    GeneratorEngine engine;
    ASSERT_GT(stepUntil(engine, GeneratorCondition::blowing, 300, settings), 0);
    // One step into the blow-out gives a non-zero blowTime, so the snapshot would expose a restart
    // as well as further progress.
    engine.step(0, tick, settings, 0);
    const Snapshot blowing(engine);

    settings.sputter = 1.5;
    // 100 ticks are 4 s, enough to finish the 2 s blow-out if the steps counted. The settings are
    // judged as a whole, so a bad sputter holds even this phase.
    for (int i = 0; i < 100; ++i)
        engine.step(300, tick, settings, 0.5);
    EXPECT_EQ(Snapshot(engine), blowing);
    EXPECT_EQ(ValidGeneratorSettings::from(settings), std::nullopt);
}
