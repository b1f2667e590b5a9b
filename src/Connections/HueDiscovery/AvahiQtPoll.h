#pragma once

#include <avahi-common/watch.h>

class Clock;

// Avahi's poll interface on the Qt event loop: socket watches become QSocketNotifiers, timeouts
// become timers of the given clock. Must outlive every Avahi object created with poll().
class AvahiQtPoll {
public:
    explicit AvahiQtPoll(Clock& clock);
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* poll() const { return &m_poll; }
    Clock& clock() const { return m_clock; }

private:
    Clock& m_clock;
    AvahiPoll m_poll;
};
