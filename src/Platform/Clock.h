#pragma once

#include "Platform/CancelToken.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// A running timer of a Clock. Destroying the handle stops the timer; that is safe from inside the
// timer's own callback.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// The one time seam of the program: monotonic seconds, timers, and waits a coroutine can co_await.
// Production code uses SystemClock; tests use a manual clock that moves virtual time at once.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic seconds; only differences mean anything.
    virtual double now() const = 0;

    // Calls `fire` after `seconds` (and, when repeating, every `seconds` after that) until the
    // returned handle is destroyed. Negative or non-finite intervals count as zero.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> startTimer(double seconds, bool repeating,
                                                                 std::function<void()> fire) = 0;

    // Waits `seconds`. Yields true when the time passed, false when `cancel` ended the wait early
    // (or was cancelled already). The coroutine resumes from the event loop once the timer or the
    // cancel() call that ended the wait has returned.
    QCoro::Task<bool> wait(double seconds, CancelToken cancel = {});
};
