#pragma once

#include "Platform/Clock.h"

// The real clock: steady_clock for now(), precise QTimers on the calling thread's event loop.
class SystemClock final : public Clock {
public:
    double now() const override;
    [[nodiscard]] std::unique_ptr<ClockTimer> startTimer(double seconds, bool repeating,
                                                         std::function<void()> fire) override;
};
