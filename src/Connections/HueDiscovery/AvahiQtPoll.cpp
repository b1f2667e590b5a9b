/*
 * Lets libavahi run on the Qt event loop by filling in its table of poll functions. A socket watch
 * holds one notifier for reading and one for writing, and both lead to dispatch(), which calls
 * Avahi back. A timeout holds at most one clock timer, which arm() replaces on each update. Avahi
 * may free a watch inside that watch's own callback, so dispatch() and watchFree() share two flags
 * that put off the delete.
 */
#include "Connections/HueDiscovery/AvahiQtPoll.h"

#include "Platform/Clock.h"

#include <QSocketNotifier>

#include <sys/time.h>

#include <memory>

// Avahi declares these two opaque; the poll implementation defines them.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    AvahiWatchEvent happened = AvahiWatchEvent(0); // what the running callback was called for
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
    bool inCallback = false;
    bool freed = false;
};

struct AvahiTimeout {
    AvahiQtPoll* owner = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<ClockTimer> timer;
};

namespace {

// The event is kept in happened only while the callback runs, so watchGetEvents() answers 0 at
// other times. A socket that is both readable and writable leads to two calls with one event each.
void dispatch(AvahiWatch* watch, AvahiWatchEvent event)
{
    watch->inCallback = true;
    watch->happened = event;
    watch->callback(watch, watch->fd, event, watch->userdata);
    watch->happened = AvahiWatchEvent(0);
    watch->inCallback = false;
    if (watch->freed)
        delete watch;
}

void applyEvents(AvahiWatch* watch, AvahiWatchEvent events)
{
    watch->wanted = events;
    watch->read->setEnabled(events & AVAHI_WATCH_IN);
    watch->write->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata)
{
    auto* watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    watch->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(watch->read.get(), &QSocketNotifier::activated, watch->read.get(),
                     [watch] { dispatch(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->write.get(), &QSocketNotifier::activated, watch->write.get(),
                     [watch] { dispatch(watch, AVAHI_WATCH_OUT); });
    // New notifiers start enabled, so this turns off what Avahi did not ask for; an unwanted write
    // notifier would fire whenever the socket has room.
    applyEvents(watch, events);
    return watch;
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent events)
{
    // A watch freed earlier in the running callback must keep its notifiers off.
    if (!watch->freed)
        applyEvents(watch, events);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch)
{
    return watch->happened;
}

void watchFree(AvahiWatch* watch)
{
    watch->read->setEnabled(false);
    watch->write->setEnabled(false);
    // Freed from inside its own callback: the notifier is still delivering, so delete afterwards.
    if (watch->inCallback)
        watch->freed = true;
    else
        delete watch;
}

// Avahi gives absolute wall-clock times; the clock takes a delay from now.
double secondsUntil(const timeval& when)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    // With now at 10.9 s and when at 12.1 s this is 2 - 0.8 = 1.2 s. A time already past gives 0,
    // so the timer is due at once.
    const double delay = double(when.tv_sec - now.tv_sec) + double(when.tv_usec - now.tv_usec) / 1'000'000.0;
    return delay > 0 ? delay : 0.0;
}

void arm(AvahiTimeout* timeout, const timeval* when)
{
    // The old timer goes before the null test, so a null time disables the timeout.
    timeout->timer.reset();
    if (!when)
        return;
    timeout->timer = timeout->owner->clock().startTimer(secondsUntil(*when), false, [timeout] {
        // Expired timeouts stay disabled until Avahi updates them; the callback may free this one.
        timeout->callback(timeout, timeout->userdata);
    });
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* when, AvahiTimeoutCallback callback, void* userdata)
{
    auto* timeout = new AvahiTimeout;
    timeout->owner = static_cast<AvahiQtPoll*>(api->userdata);
    timeout->callback = callback;
    timeout->userdata = userdata;
    arm(timeout, when);
    return timeout;
}

void timeoutUpdate(AvahiTimeout* timeout, const timeval* when)
{
    arm(timeout, when);
}

void timeoutFree(AvahiTimeout* timeout)
{
    delete timeout;
}

} // namespace

AvahiQtPoll::AvahiQtPoll(Clock& clock) : m_clock(clock)
{
    // timeoutNew() casts this back to reach the clock.
    m_poll.userdata = this;
    m_poll.watch_new = watchNew;
    m_poll.watch_update = watchUpdate;
    m_poll.watch_get_events = watchGetEvents;
    m_poll.watch_free = watchFree;
    m_poll.timeout_new = timeoutNew;
    m_poll.timeout_update = timeoutUpdate;
    m_poll.timeout_free = timeoutFree;
}
