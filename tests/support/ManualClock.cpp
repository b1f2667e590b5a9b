/*
 * Simulated time that stands still until a test calls advance(), runFor() or stall(). Timers wait
 * in a queue keyed by deadline and sequence number; advance() takes out the earliest, moves the
 * time to its deadline, runs its callback and delivers posted Qt events before it looks at the
 * next.
 */
#include "support/ManualClock.h"

#include <QCoreApplication>

#include <cmath>

struct ManualClock::Entry {
    double interval = 0;
    bool repeating = false;
    std::function<void()> fire;
    // With the sequence this forms the queue key. Neither may change while the entry is queued,
    // because cancelEntry() rebuilds the key from them.
    double deadline = 0;
    std::uint64_t sequence = 0;
    bool armed = true;
    std::size_t firings = 0;
    double origin = 0;
};

class ManualClock::Handle final : public ClockTimer {
public:
    Handle(ManualClock& clock, std::shared_ptr<Entry> entry) : m_clock(&clock), m_entry(std::move(entry)) {}
    ~Handle() override
    {
        // Not armed means a one-shot that has fired or a clock that is gone; m_clock may dangle
        // then and must not be used.
        if (m_entry->armed)
            m_clock->cancelEntry(*m_entry);
    }

private:
    ManualClock* m_clock;
    std::shared_ptr<Entry> m_entry;
};

ManualClock::~ManualClock()
{
    for (auto& [key, entry] : m_queue)
        entry->armed = false;
}

std::unique_ptr<ClockTimer> ManualClock::startTimer(double seconds, bool repeating, std::function<void()> fire)
{
    auto entry = std::make_shared<Entry>();
    // Negative, infinite and NaN intervals become zero, which makes the timer due at once: even
    // advance(0) fires it.
    entry->interval = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    entry->repeating = repeating;
    entry->fire = std::move(fire);
    entry->origin = m_now;
    entry->deadline = m_now + entry->interval;
    schedule(entry);
    return std::make_unique<Handle>(*this, entry);
}

void ManualClock::schedule(const std::shared_ptr<Entry>& entry)
{
    entry->sequence = m_sequence++;
    m_queue.emplace(Key{entry->deadline, entry->sequence}, entry);
}

void ManualClock::cancelEntry(Entry& entry)
{
    entry.armed = false;
    m_queue.erase(Key{entry.deadline, entry.sequence});
}

void ManualClock::deliverPosted()
{
    // Waits and cancels resume their coroutines from the event loop; deferred deletes stay queued.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents();
}

void ManualClock::advance(double seconds)
{
    const double target = m_now + (std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
    deliverPosted();
    // A repeating zero-interval timer would fire forever within one instant: bound the firings.
    std::size_t guard = 0;
    while (!m_queue.empty() && m_queue.begin()->first.first <= target && guard++ < 10'000'000) {
        auto node = m_queue.extract(m_queue.begin());
        std::shared_ptr<Entry> entry = std::move(node.mapped());
        // After a stall() the deadline can lie in the past; time must not run backwards to meet
        // it.
        m_now = std::max(m_now, entry->deadline);
        ++entry->firings;
        if (entry->repeating) {
            // From the origin, so a 0.04 s timer keeps in step over thousands of ticks.
            entry->deadline = entry->origin + entry->interval * static_cast<double>(entry->firings + 1);
            if (entry->interval == 0)
                entry->deadline = m_now;
            // Queued again before the callback runs, so a callback that destroys its handle also
            // cancels the next firing.
            schedule(entry);
        } else {
            entry->armed = false;
        }
        auto fire = entry->fire; // the callback may destroy its own handle
        fire();
        deliverPosted();
        // Such a timer fires at most once per advance().
        if (entry->repeating && entry->interval == 0)
            break;
    }
    m_now = std::max(m_now, target);
}

void ManualClock::runFor(double seconds, const std::function<void()>& afterEachStep)
{
    const double end = m_now + seconds;
    for (;;) {
        const std::optional<double> next = nextDeadline();
        // The tolerance lets a deadline that rounding pushed just past the end still count.
        if (!next || m_now + *next > end + 1e-9)
            break;
        advance(*next);
        if (afterEachStep)
            afterEachStep();
    }
    if (m_now < end)
        advance(end - m_now);
    // Also runs once at the end time, even if no timer was due.
    if (afterEachStep)
        afterEachStep();
}

// Moves the time without firing anything. With a 0.04 s repeating timer started at 0, stall(0.1)
// leaves the ticks for 0.04 and 0.08 overdue; the next advance() fires both, each seeing a time of
// 0.1.
void ManualClock::stall(double seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        m_now += seconds;
}

bool ManualClock::hasDeadlineIn(double seconds) const
{
    for (const auto& [key, entry] : m_queue) {
        if (std::abs(key.first - m_now - seconds) < 1e-6)
            return true;
    }
    return false;
}

std::optional<double> ManualClock::nextDeadline() const
{
    if (m_queue.empty())
        return std::nullopt;
    // Relative to now, and negative when a stall has passed the deadline.
    return m_queue.begin()->first.first - m_now;
}
