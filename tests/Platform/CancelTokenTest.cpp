#include "Platform/CancelToken.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

TEST(CancelToken, ASubscriptionCallsOnlyWhileItsHandleLives)
{
    CancelToken token;
    std::vector<int> calls;
    CancelToken::Subscription kept = token.subscribe([&] { calls.push_back(1); });
    std::optional<CancelToken::Subscription> dropped = token.subscribe([&] { calls.push_back(2); });
    CancelToken::Subscription reset = token.subscribe([&] { calls.push_back(3); });
    CancelToken::Subscription moved = token.subscribe([&] { calls.push_back(4); });
    dropped.reset();
    reset.reset();
    CancelToken::Subscription target = std::move(moved); // the callback goes with the handle

    token.cancel();
    token.cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 4}));
    EXPECT_TRUE(token.isCancelled());
}

TEST(CancelToken, ACallbackMayEndTheSubscriptionsAfterIt)
{
    CancelToken token;
    std::vector<int> calls;
    std::optional<CancelToken::Subscription> later;
    CancelToken::Subscription first = token.subscribe([&] {
        calls.push_back(1);
        later.reset();
    });
    later = token.subscribe([&] { calls.push_back(2); });
    token.cancel();
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST(CancelToken, SubscribingToACancelledTokenRegistersNothing)
{
    CancelToken token;
    token.cancel();
    bool called = false;
    CancelToken::Subscription none = token.subscribe([&] { called = true; });
    token.cancel();
    EXPECT_FALSE(called);
}

TEST(CancelToken, AHandleMayOutliveItsToken)
{
    std::optional<CancelToken::Subscription> handle;
    {
        CancelToken token;
        handle = token.subscribe([] {});
    }
    handle.reset(); // nothing left to unregister from
    SUCCEED();
}

// A cancel ends the wait at once, but the waiting coroutine resumes from the event loop, after the
// cancel() call has returned; a manual clock's advance delivers that resumption.
TEST(ManualClock, ACancelledWaitResumesFromTheEventLoopNotInsideCancel)
{
    ManualClock clock(0.0);
    CancelToken cancel;
    std::optional<bool> result;
    auto task = [](Clock& c, CancelToken token, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await c.wait(5.0, token);
    }(clock, cancel, result);

    cancel.cancel();
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(clock.pendingCount(), 0u); // the timer is disarmed at once
    clock.runDue();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_TRUE(task.isReady());
}

TEST(ManualClock, AWaitThatEndsMidAdvanceHasResumedWhenTheAdvanceReturns)
{
    ManualClock clock(0.0);
    std::vector<double> resumed;
    auto task = [](Clock& c, std::vector<double>& out) -> QCoro::Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await c.wait(1.0);
            out.push_back(c.now());
        }
    }(clock, resumed);

    clock.advance(2.5); // the resumed coroutine's next wait is armed inside this advance
    EXPECT_EQ(resumed, (std::vector<double>{1.0, 2.0}));
    clock.advance(0.5);
    EXPECT_EQ(resumed, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_TRUE(task.isReady());
}

TEST(ManualClock, ACoroutineWhoseTaskWasDroppedStillEndsAfterACancel)
{
    ManualClock clock(0.0);
    CancelToken cancel;
    bool resumed = false;
    {
        auto task = [](Clock& c, CancelToken token, bool& out) -> QCoro::Task<void> {
            co_await c.wait(5.0, token);
            out = true;
        }(clock, cancel, resumed);
        cancel.cancel(); // the resumption is posted
    }                    // the task goes; its frame stays until the coroutine ends
    clock.runDue();
    EXPECT_TRUE(resumed);
}
