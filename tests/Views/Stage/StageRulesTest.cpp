/*
 * Pins down the texts, colours, sizes and ranges that the StageRules functions return for a stage
 * view. Each function is called with plain values and its result compared, with no window,
 * controller or clock involved, so the tests share no state and can run in any order. Most tests
 * walk a table of inputs and expected results, and put the row's name or input in the failure
 * message. The rows sit on the edges where a rule changes its answer, including NaN, infinity,
 * negative numbers and enumeration values that name nothing.
 */
#include "Views/Stage/StageRules.h"
#include "Views/Kit/Theme.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using C = GeneratorCondition;
using M = GeneratorMode;
using P = SessionPhase;

// One row of the callout table. Rows are filled by position, so the order of these fields must
// match the order of the values in each row.
struct CalloutCase {
    const char* name;
    P phase;
    C condition;
    M mode;
    double brightness;
    QString text;
    QColor color;
};

// The phase is looked at first, and the condition counts only while running or at the result:
// paused with an overload at 0.65 still reads "Paused" in white. At idle the mode alone picks the
// title, even with a blown condition. Brightness matters in a steady free ride, where 0.98 itself
// already gives "Max power" and 0.9799 gives "Powered".
TEST(StageRules, CalloutFollowsThePhaseThenTheCondition)
{
    const QColor white = Qt::white;
    const CalloutCase cases[] = {
        {"idle free ride shows the game's title", P::idle, C::blown, M::free, 0, "Free ride", white},
        {"idle challenge shows the game's title", P::idle, C::steady, M::challenge, 0, "Don't blow it", white},
        {"starting", P::starting, C::idle, M::free, 0, "Wiring up\u2026", white},
        {"countdown", P::countdown, C::overload, M::challenge, 0, "Get ready", white},
        {"paused hides the condition", P::paused, C::overload, M::challenge, 0.65, "Paused", white},
        {"stopping", P::stopping, C::blown, M::challenge, 0, "Putting your lights back\u2026", white},
        {"running idle", P::running, C::idle, M::free, 0, "Pedal!", white},
        {"underpowered", P::running, C::underpowered, M::challenge, 0.3, "More power!", Theme::amber()},
        {"steady challenge", P::running, C::steady, M::challenge, 0.8, "In the zone", Theme::green()},
        {"steady free ride at exactly 0.98", P::running, C::steady, M::free, 0.98, "Max power", Theme::glow()},
        {"steady free ride just below 0.98", P::running, C::steady, M::free, 0.9799, "Powered", Theme::glow()},
        {"overload", P::running, C::overload, M::challenge, 1, "Too much!", Theme::red()},
        {"blowing", P::running, C::blowing, M::challenge, 1, "Uh-oh\u2026", Theme::red()},
        {"blown result", P::result, C::blown, M::challenge, 0, "Poof!", Theme::red()},
        {"complete result", P::result, C::complete, M::challenge, 0.8, "You kept the light on!", Theme::green()},
    };
    for (const CalloutCase& c : cases) {
        // Names the row in any failure below it; EXPECT doesn't stop the loop, so the remaining
        // rows still run.
        SCOPED_TRACE(c.name);
        const StageRules::Callout callout = StageRules::callout(c.phase, c.condition, c.mode, c.brightness);
        EXPECT_EQ(callout.text, c.text);
        EXPECT_EQ(callout.color, c.color);
    }
}

TEST(StageRules, ClockWritesWholeMinutesAndTwoDigitSeconds)
{
    // Fractions are dropped, not rounded: 59.999 stays "0:59" and 75.9 becomes 75 seconds, "1:15".
    // Minutes don't roll over into hours, so 3600 is "60:00". Negative, NaN and infinite times
    // read as zero.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},
        {75.9, "1:15"},
        {59.999, "0:59"},
        {600, "10:00"},
        {3599, "59:59"},
        {3600, "60:00"},
        {-3, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(StageRules::clock(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(StageRules, PercentsAreClampedAndRoundedAsShown)
{
    // 0.29 * 100 is 28.999...: truncating would say 28.
    EXPECT_EQ(StageRules::percent(0.29), 29);
    // A half rounds up: 0.5 percent shows as 1.
    EXPECT_EQ(StageRules::percent(0.005), 1);
    // 99.9 rounds up too, so 100 can be shown slightly before the value reaches 1.
    EXPECT_EQ(StageRules::percent(0.999), 100);
    EXPECT_EQ(StageRules::percent(1.4), 100);
    EXPECT_EQ(StageRules::percent(-0.2), 0);
    // NaN needs an answer of its own, because converting it to an int is undefined in C++.
    EXPECT_EQ(StageRules::percent(std::numeric_limits<double>::quiet_NaN()), 0);

    // The share of the elapsed time spent in range, rounded: 1 of 8 is 12.5 and gives 13, while 1
    // of 3 gives 33. With no time elapsed the answer is 0 even for 5 seconds in range, so nothing
    // is divided by zero.
    const struct {
        double inRange, elapsed;
        int percent;
    } zones[] = {{0, 0, 0}, {5, 0, 0}, {12.5, 25, 50}, {1, 8, 13}, {1, 3, 33}, {2, 3, 67}, {30, 30, 100}, {0, 10, 0}};
    for (const auto& z : zones)
        EXPECT_EQ(StageRules::zonePercent(z.inRange, z.elapsed), z.percent) << z.inRange << " of " << z.elapsed;
}

TEST(StageRules, BulbTakesWhatTheLowerColumnLeavesWithinItsBounds)
{
    // A height of exactly 720 already counts as full size.
    EXPECT_TRUE(StageRules::compact(719));
    EXPECT_FALSE(StageRules::compact(720));
    // The bulb gets the stage height minus the lower column, held between a floor and 320. The
    // floor is 70 on a compact stage and 120 otherwise: 719 - 700 leaves 19 and gives 70, 720 -
    // 700 leaves 20 and gives 120. 900 - 640 = 260 lies between the bounds and is kept.
    const struct {
        const char* name;
        double stage, lower, bulb;
    } cases[] = {
        {"compact floor", 719, 700, 70},
        {"full-size floor", 720, 700, 120},
        {"column taller than the stage", 500, 560, 70},
        {"room between the bounds", 900, 640, 260},
        {"very tall window stops at 320", 2000, 560, 320},
        {"before the first measurement", 800, StageRules::initialLowerHeight, 240},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StageRules::bulbHeight(c.stage, c.lower), c.bulb) << c.name;
}

TEST(StageRules, SteppersKeepTheZoneFiveWattsWideInsideItsLimits)
{
    EXPECT_EQ(StageRules::fullWattsRange(), (StageRules::Range{50, 600}));
    EXPECT_EQ(StageRules::durationRange(), (StageRules::Range{15, 600}));
    // Each edge's range depends on the other edge's current value: with the upper at 180, the
    // lower may go up to 180 - 5 = 175.
    EXPECT_EQ(StageRules::lowerWattsRange(180), (StageRules::Range{20, 175}));
    EXPECT_EQ(StageRules::upperWattsRange(120), (StageRules::Range{125, 900}));
    // Raised to 175, the lower edge holds the upper one at 180 and up.
    EXPECT_EQ(StageRules::upperWattsRange(175).lower, 180);
    // 22 - 5 = 17 would fall below the limit of 20, so the range shrinks to the single value 20
    // instead of turning inside out. The next line does the same at the top, where 898 + 5 = 903
    // is held at 900.
    EXPECT_EQ(StageRules::lowerWattsRange(22), (StageRules::Range{20, 20}));
    EXPECT_EQ(StageRules::upperWattsRange(898), (StageRules::Range{900, 900}));
}

TEST(StageRules, DemoSliderEndsAtOneAndAHalfTimesTheTopOfTheZoneOr350)
{
    // 233 * 1.5 = 349.5 still ends at 350, and 234 is the first whole number past it with 351.
    // 233.4 gives 350.1, which must not be rounded up to 351. NaN falls back to 350.
    const std::pair<double, int> cases[] = {
        {180, 350},   {300, 450}, {233, 350}, {234, 351},
        {233.4, 350}, {0, 350},   {600, 900}, {std::numeric_limits<double>::quiet_NaN(), 350},
    };
    for (const auto& [upper, maximum] : cases)
        EXPECT_EQ(StageRules::demoSliderMaximum(upper), maximum) << upper;
}

TEST(StageRules, ResultFiguresDropTheFractionAndNameABlowOut)
{
    EXPECT_EQ(StageRules::bestStreakText(7.9), "7s");
    EXPECT_EQ(StageRules::bestStreakText(0), "0s");
    EXPECT_EQ(StageRules::clock(62.7), "1:02");
    EXPECT_EQ(StageRules::lastedTitle(C::blown), "Blew it at");
    EXPECT_EQ(StageRules::lastedTitle(C::complete), "Lasted");
    EXPECT_EQ(StageRules::againTitle(C::blown), "Flip the breaker");
    EXPECT_EQ(StageRules::againTitle(C::complete), "Again");
}

TEST(StageRules, AnnouncementsSayEachMomentOnce)
{
    // Takes the mode before the callout, unlike phaseAnnouncement(), so that each case below can
    // leave out the trailing arguments it doesn't need.
    const auto phase = [](P p, const QString& note = {}, M mode = M::free, const QString& callout = {}, int zone = 0) {
        return StageRules::phaseAnnouncement(p, note, callout, mode, zone);
    };
    EXPECT_EQ(phase(P::running), "Go! You are the generator.");
    EXPECT_EQ(phase(P::paused), "Paused. ");
    EXPECT_EQ(phase(P::paused, "Lost your bike's power signal"), "Paused. Lost your bike's power signal");
    EXPECT_EQ(phase(P::result, {}, M::challenge, "Poof!", 62), "Poof!. In the zone 62 percent.");
    // A free ride has no zone sentence, whereas the challenge above adds its percentage.
    EXPECT_EQ(phase(P::result, {}, M::free, "Max power"), "Max power. ");
    EXPECT_EQ(phase(P::stopping), "Putting your lights back.");
    // These phases return no announcement at all, which is different from an empty text. The
    // countdown's numbers come from countdownAnnouncement() instead.
    for (P silent : {P::idle, P::starting, P::countdown})
        EXPECT_FALSE(phase(silent).has_value());

    EXPECT_EQ(StageRules::countdownAnnouncement(P::countdown, 2), "2");
    // Zero is not spoken, and neither is a number left over in another phase, as the next line
    // checks.
    EXPECT_FALSE(StageRules::countdownAnnouncement(P::countdown, 0).has_value());
    EXPECT_FALSE(StageRules::countdownAnnouncement(P::running, 1).has_value());

    EXPECT_EQ(StageRules::conditionAnnouncement(P::running, C::overload), "Too much power. Ease off the pedals.");
    EXPECT_FALSE(StageRules::conditionAnnouncement(P::paused, C::overload).has_value());
    // Blowing has a callout on screen but no spoken message.
    EXPECT_FALSE(StageRules::conditionAnnouncement(P::running, C::blowing).has_value());
}

TEST(StageRules, QmlReachesTheRulesWithTheControllersValues)
{
    EXPECT_EQ(StageRules::callout(P::running, C::steady, M::challenge, 0.5).text, "In the zone");
    EXPECT_EQ(StageRules::callout(P::result, C::blown, M::challenge, 0).color, Theme::red());
    // The result's message carries the callout of that moment.
    EXPECT_EQ(StageRules::phaseAnnouncement(
                  P::result, {}, StageRules::callout(P::result, C::complete, M::challenge, 0.8).text, M::challenge, 50)
                  .text(),
              "You kept the light on!. In the zone 50 percent.");
    // An announcement that holds nothing still gives an empty string through text().
    EXPECT_EQ(StageRules::countdownAnnouncement(P::idle, 3).text(), "");
    // A phase out of range reads as idle rather than as garbage.
    EXPECT_EQ(StageRules::callout(P(42), C::steady, M::free, 1).text, "Free ride");
    // QML hands over any number for an enumeration: one that names no condition or game reads as the
    // idle condition or the free ride.
    EXPECT_EQ(StageRules::callout(P::running, C(99), M::free, 1).text, "Pedal!");
    EXPECT_EQ(StageRules::callout(P::idle, C::idle, M(7), 0).text, "Free ride");
    // Steady at 0.5 would read "In the zone" in a challenge, so "Powered" shows that the unknown
    // mode was taken as a free ride.
    EXPECT_EQ(StageRules::callout(P::running, C::steady, M(-1), 0.5).text, "Powered");
}

} // namespace
