#pragma once

#include "Platform/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// Virtual time for tests: nothing happens until advance() moves the clock, and then every timer and
// wait that falls due runs at once, in deadline order (ties in the order they were started). Each
// advance, runDue() included, also delivers the events posted to the event loop before it and after
// every timer it fires (deferred deletes aside), so a wait that ended, or was cancelled, has resumed
// its coroutine by the time it returns.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : m_now(start) {}
    ~ManualClock() override;

    double now() const override { return m_now; }
    [[nodiscard]] std::unique_ptr<ClockTimer> startTimer(double seconds, bool repeating,
                                                         std::function<void()> fire) override;

    // Moves time forward by `seconds`, firing what falls due on the way (including timers that the
    // fired callbacks start themselves).
    void advance(double seconds);
    // Fires what is due now without moving time (zero-length timers).
    void runDue() { advance(0); }
    // Moves time forward by `seconds` one deadline at a time, calling `afterEachStep` after each step
    // and once at the end, as a rig does to let a fake device deliver what the timers set off. What
    // falls due within a hair of the end still runs, at its own time, so that a run of n ticks' length
    // fires exactly n ticks whatever the rounding of their sum.
    void runFor(double seconds, const std::function<void()>& afterEachStep = {});
    // Moves time forward by `seconds` without firing anything, as a main thread that was held up; what
    // fell due meanwhile fires at the next advance() or runDue(), all at that moment.
    void stall(double seconds);

    // Timers and waits still armed.
    std::size_t pendingCount() const { return m_queue.size(); }
    // Time until the next armed timer, or absent.
    std::optional<double> nextDeadline() const;
    // Whether a timer or wait is armed to fall due `seconds` from now (within a microsecond): how a test
    // sees that a task has settled into a wait of a known length.
    bool hasDeadlineIn(double seconds) const;

private:
    struct Entry;
    class Handle;
    using Key = std::pair<double, std::uint64_t>;

    void schedule(const std::shared_ptr<Entry>& entry);
    static void deliverPosted();
    void cancelEntry(Entry& entry);

    double m_now;
    std::uint64_t m_sequence = 0;
    std::map<Key, std::shared_ptr<Entry>> m_queue;
};
