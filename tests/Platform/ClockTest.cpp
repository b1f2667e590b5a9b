/*
 * Checks waits and timers, first on a ManualClock whose time the tests move by hand, then on a
 * SystemClock in real time. The wait tests start a coroutine that records whether each wait ran
 * its full length (true) or was cut short by its token (false), then advance the clock or cancel.
 * The timer tests count callbacks and hold the handle from startTimer, since dropping it stops the
 * timer.
 */
#include "Platform/SystemClock.h"
#include "support/ManualClock.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs up to its first wait inside the call itself, so that wait is already armed when the caller
// gets the task. The clock and the log are held by reference and must outlive the coroutine.
QCoro::Task<void> waitTwice(Clock& clock, CancelToken cancel, std::vector<std::pair<double, bool>>& log)
{
    const bool first = co_await clock.wait(1.5, cancel);
    log.emplace_back(clock.now(), first);
    const bool second = co_await clock.wait(10.0, cancel);
    log.emplace_back(clock.now(), second);
}

} // namespace

TEST(ManualClock, WaitResumesOnlyWhenVirtualTimeReachesTheDeadline)
{
    ManualClock clock(100.0);
    std::vector<std::pair<double, bool>> log;
    auto task = waitTwice(clock, {}, log);

    clock.advance(1.49);
    EXPECT_TRUE(log.empty());
    clock.advance(0.01);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_DOUBLE_EQ(log[0].first, 101.5);
    EXPECT_TRUE(log[0].second);

    // The second wait was armed at 101.5, when the first one ended, so its deadline is 111.5.
    clock.advance(10.0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_DOUBLE_EQ(log[1].first, 111.5);
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ManualClock, CancelEndsTheWaitEarlyAndLaterWaitsReturnAtOnce)
{
    ManualClock clock(0.0);
    CancelToken cancel;
    std::vector<std::pair<double, bool>> log;
    auto task = waitTwice(clock, cancel, log);

    clock.advance(0.5);
    cancel.cancel();
    clock.runDue(); // the cancelled wait resumes from the event loop
    // Both waits end at 0.5: the first by the cancel, the second because the token is already cancelled.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], std::make_pair(0.5, false));
    EXPECT_EQ(log[1], std::make_pair(0.5, false));
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(clock.pendingCount(), 0u);

    cancel.cancel(); // idempotent
    // Goes past 1.5 and 10.5, where the two waits would have ended uncancelled: neither may log a
    // second time.
    clock.advance(20.0);
    EXPECT_EQ(log.size(), 2u);
}

TEST(ManualClock, RepeatingTimerKeepsInStepAndStopsWithItsHandle)
{
    ManualClock clock(0.0);
    std::vector<double> fired;
    auto timer = clock.startTimer(0.04, true, [&] { fired.push_back(clock.now()); });

    // 60 / 0.04 is exactly 1500 ticks, the last due at the very end of the advance, so rounding
    // that built up from tick to tick could lose it.
    clock.advance(60.0);
    ASSERT_EQ(fired.size(), 1500u);
    EXPECT_NEAR(fired.back(), 60.0, 1e-9);

    timer.reset();
    clock.advance(1.0);
    EXPECT_EQ(fired.size(), 1500u);
}

TEST(ManualClock, TimersFireInDeadlineOrderAndMayDropThemselves)
{
    ManualClock clock(0.0);
    std::vector<int> order;
    std::unique_ptr<ClockTimer> late;
    std::unique_ptr<ClockTimer> self;
    late = clock.startTimer(2.0, false, [&] { order.push_back(2); });
    self = clock.startTimer(1.0, true, [&] {
        order.push_back(1);
        self.reset(); // dropping its own handle inside the callback stops it
    });
    // Shares its deadline with `late` but was started after it, so 3 must follow 2.
    auto same = clock.startTimer(2.0, false, [&] { order.push_back(3); });

    clock.advance(5.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ManualClock, RunForStopsAtEveryDeadlineAndKeepsATickThatRoundingPutsJustPastTheEnd)
{
    ManualClock clock(0.0);
    int ticks = 0;
    auto timer = clock.startTimer(0.1, true, [&] { ++ticks; });
    double length = 0;
    for (int i = 0; i < 10; ++i)
        length += 0.1; // 0.9999999999999999: a plain advance(length) stops short of the tenth tick
    std::vector<int> afterSteps;

    clock.runFor(length, [&] { afterSteps.push_back(ticks); });
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(afterSteps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10})) << "after each tick, then at the end";

    // The next tick is due at about 1.1, so stopping at 1.05 must not fire it.
    clock.runFor(0.05);
    EXPECT_EQ(ticks, 10);
    EXPECT_NEAR(clock.now(), 1.05, 1e-9);
}

TEST(SystemClock, WaitsOnTheEventLoopAndCancelEndsItEarly)
{
    SystemClock clock;
    CancelToken cancel;
    std::optional<bool> result;
    auto task = [](Clock& c, CancelToken token, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await c.wait(30.0, token);
    }(clock, cancel, result);

    // The handle has to stay alive until the timer fires; without the cancel the wait would last
    // its 30 seconds and fail the 10-second bound below.
    auto canceller = clock.startTimer(0.01, false, [&] { cancel.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    QCoro::waitFor(task);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_LT(elapsed.elapsed(), 10'000);

    std::optional<bool> shortWait;
    auto second = [](Clock& c, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await c.wait(0.005);
    }(clock, shortWait);
    QCoro::waitFor(second);
    EXPECT_EQ(shortWait, std::optional<bool>(true));
}
