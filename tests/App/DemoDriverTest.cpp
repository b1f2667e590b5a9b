// The demo driver alone on virtual time: the pedal's pacing and the launch script.
#include "App/DemoDriver.h"
#include "support/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The controls a script reaches, each call written down as a word.
struct Recorded {
    QStringList calls;

    // The functions hold a pointer to this object, so it must still exist whenever a script step
    // runs.
    DemoDriver::Controls controls()
    {
        return {
            .start = [this] { calls.append("start"); },
            .pause = [this] { calls.append("pause"); },
            .stop = [this] { calls.append("stop"); },
            .again = [this] { calls.append("again"); },
            .mode = [this](GeneratorMode mode) { calls.append(generatorModeText(mode)); },
            .rattleTest = [this] { calls.append("rattle"); },
            .setup =
                [this](std::optional<SetupItem> item) {
                    calls.append(item ? "setup " + setupItemText(*item) : QStringLiteral("setup"));
                },
        };
    }
};

} // namespace

TEST(DemoDriver, PacesThePedalEveryFifthTickWhateverTheRounding)
{
    ManualClock clock;
    DemoDriver demo(clock, std::nullopt);
    double t = clock.now();
    ASSERT_EQ(demo.pace(t), 145.0) << "the first tick takes a sample";
    int samples = 0;
    // Fifty ticks of 0.04 make 2 seconds, and one sample per 0.2 seconds gives 10. A plain
    // comparison with 0.2 could miss the fifth tick by a rounding error and wait for the sixth,
    // which would give fewer.
    for (int tick = 1; tick <= 50; ++tick) {
        t += 0.04; // a sum that rounds a hair below each 0.2
        if (demo.pace(t))
            ++samples;
    }
    EXPECT_EQ(samples, 10);
}

TEST(DemoDriver, TheAutomaticPedalMovesOnlyWithASampleAndNeverBelowZero)
{
    ManualClock clock;
    DemoDriver demo(clock, std::nullopt);
    demo.setAutomatic(true);
    // That is 9 pi, about 28.27. The driver is new, so its first call takes a sample whatever the
    // time.
    const double t = 6 * 3 * M_PI / 2; // sin(t / 6) = -1: 125 - 80
    EXPECT_DOUBLE_EQ(*demo.pace(t), 45.0);
    EXPECT_DOUBLE_EQ(demo.watts(), 45.0);
    // 0.1 seconds is less than the 0.2 between samples, so there is none and the watts stay as
    // they were.
    EXPECT_EQ(demo.pace(t + 0.1), std::nullopt);
    EXPECT_DOUBLE_EQ(demo.watts(), 45.0) << "no sample, no move";
}

TEST(DemoDriver, TheScriptPerformsEachStepAtItsTime)
{
    ManualClock clock;
    DemoDriver demo(clock, QStringLiteral("5"));
    EXPECT_EQ(demo.lamps(), 5);
    EXPECT_EQ(demo.lampIDs().size(), 5);
    Recorded recorded;
    // Each step is a time and a word separated by a colon. A number as the word sets the pedal's
    // watts and reaches none of the controls, and a word that is not known is skipped without
    // stopping the steps after it.
    demo.runScript("1:start,2:180,3:-5,4:challenge,4.5:lamps,5:setup,5.5:nonsense,6:stop", recorded.controls());
    clock.advance(1);
    EXPECT_EQ(recorded.calls, QStringList{"start"});
    clock.advance(1);
    EXPECT_EQ(demo.watts(), 180.0) << "the pedal is the driver's own";
    clock.advance(1);
    EXPECT_EQ(demo.watts(), 0.0) << "a negative number is held at 0";
    // Goes from 3 to 6 in one move, so the steps at 4, 4.5, 5, 5.5 and 6 all fall due here and
    // must still run in order.
    clock.advance(3);
    EXPECT_EQ(recorded.calls, (QStringList{"start", "challenge", "setup lamps", "setup", "stop"}));
}

TEST(DemoDriver, AStepDueAfterTheDriverWentDoesNothing)
{
    ManualClock clock;
    Recorded recorded;
    auto demo = std::make_unique<DemoDriver>(clock, std::nullopt);
    demo->runScript("1:start", recorded.controls());
    // The driver goes before the step's time. The clock then passes that time and posted events
    // are delivered, so a step that was still waiting would have shown itself in the list.
    demo.reset();
    clock.advance(2);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(recorded.calls.isEmpty());
}
