/*
 * Runs one engine through 5000 steps of changing load, mode and noise, resetting it when a game
 * ends, and expects no heap allocation once the counter exists.
 */
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST(GeneratorEngineAllocation, StepAllocatesNothingOnAnyPath)
{
    GeneratorSettings challenge;
    challenge.mode = GeneratorMode::challenge;
    const GeneratorSettings freeRide;
    const double wattsCycle[] = {50, 150, 250, 100, 300, -5};
    GeneratorEngine engine;

    const AllocationCounter counter;
    for (int i = 0; i < 5000; ++i) {
        // A load lasts 40 steps, or 1.6 s, which outlasts the default 1.5 s grace, so the blow-out
        // gets exercised too.
        const double watts = wattsCycle[(i / 40) % std::size(wattsCycle)];
        engine.step(watts, 0.04, i % 1000 < 500 ? challenge : freeRide, (i % 7) / 7.0);
        (void)engine.score();
        (void)engine.stress(challenge);
        (void)engine.rattle();
        if (engine.finished())
            engine.reset();
    }
    EXPECT_EQ(counter.count(), 0u);
}
