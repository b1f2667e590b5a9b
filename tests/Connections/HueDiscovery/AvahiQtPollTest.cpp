// The Avahi poll adapter on the Qt event loop, driven the way libavahi-client drives it: watches and
// timeouts that are freed or changed from inside their own callbacks, and one callback freeing the
// others (as freeing the client does). AddressSanitizer catches a use after free.
#include "Connections/HueDiscovery/AvahiQtPoll.h"

#include "support/ManualClock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <functional>

namespace {

// A pipe with a byte waiting, so its read end stays readable until it is drained.
struct ReadablePipe {
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor doesn't
    // allow.
    ReadablePipe()
    {
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], "x", 1), 1);
    }
    ~ReadablePipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int readEnd() const { return fds[0]; }
    int fds[2] = {-1, -1};
};

// What a callback does, with the poll it runs on.
struct Script {
    // The test passes its address as userdata, so it must stay in place and outlive the last
    // callback. onCall may be replaced between callbacks.
    explicit Script(const AvahiPoll* p) : poll(p) {}
    const AvahiPoll* poll;
    int calls = 0;
    AvahiWatchEvent seen = AvahiWatchEvent(0);
    std::function<void(Script&)> onCall;
};

void onWatch(AvahiWatch* watch, int, AvahiWatchEvent event, void* userdata)
{
    auto& script = *static_cast<Script*>(userdata);
    ++script.calls;
    // Asked before onCall runs, because onCall may free the watch and the pointer would then be
    // dead.
    script.seen = script.poll->watch_get_events(watch);
    EXPECT_EQ(script.seen, event);
    if (script.onCall)
        script.onCall(script);
}

void onTimeout(AvahiTimeout*, void* userdata)
{
    auto& script = *static_cast<Script*>(userdata);
    ++script.calls;
    if (script.onCall)
        script.onCall(script);
}

// Avahi timeouts are points in wall-clock time, not delays. The microseconds are carried over so
// that tv_usec stays below a million: 700,000 plus half a second makes 1,200,000, which adds one
// to tv_sec and leaves 200,000.
timeval inSeconds(double seconds)
{
    timeval when{};
    gettimeofday(&when, nullptr);
    const auto micros = static_cast<long long>(when.tv_usec) + static_cast<long long>(seconds * 1'000'000.0);
    when.tv_sec += static_cast<time_t>(micros / 1'000'000);
    when.tv_usec = static_cast<suseconds_t>(micros % 1'000'000);
    return when;
}

// Lets the event loop deliver what is pending for a short real while.
void spin()
{
    QTest::qWait(50);
}

class AvahiQtPollTest : public testing::Test {
protected:
    // Members are built in this order, so the clock exists before the adapter that uses it and is
    // destroyed after it.
    ManualClock clock;
    AvahiQtPoll adapter{clock};
    const AvahiPoll* poll = adapter.poll();
};

} // namespace

TEST_F(AvahiQtPollTest, WatchFreedInsideItsOwnCallbackIsNeverCalledAgain)
{
    ReadablePipe pipe;
    Script script(poll);
    AvahiWatch* watch = nullptr;
    // Captures watch by reference because its value is only set by watch_new below, before the
    // event loop can run the callback.
    script.onCall = [&](Script&) { poll->watch_free(watch); };
    watch = poll->watch_new(poll, pipe.readEnd(), AVAHI_WATCH_IN, onWatch, &script);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.calls > 0; }, 5000));
    EXPECT_EQ(script.seen, AVAHI_WATCH_IN);
    spin(); // the byte is still there
    EXPECT_EQ(script.calls, 1);
}

TEST_F(AvahiQtPollTest, WatchUpdatedToNoEventsFallsSilentAndWakesAgain)
{
    ReadablePipe pipe;
    Script script(poll);
    AvahiWatch* watch = nullptr;
    // The pipe is never drained, so the watch would keep firing if its events weren't cleared.
    // Unlike freeing, this keeps the watch usable for a later update.
    script.onCall = [&](Script&) { poll->watch_update(watch, AvahiWatchEvent(0)); };
    watch = poll->watch_new(poll, pipe.readEnd(), AVAHI_WATCH_IN, onWatch, &script);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.calls > 0; }, 5000));
    spin();
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(poll->watch_get_events(watch), AvahiWatchEvent(0)) << "events are only known inside the callback";

    // Replaced before the events are turned back on, so that the second call ends the watch. No
    // new byte is written: the one still waiting must be enough to wake it.
    script.onCall = [&](Script&) { poll->watch_free(watch); };
    poll->watch_update(watch, AVAHI_WATCH_IN);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.calls > 1; }, 5000));
    spin();
    EXPECT_EQ(script.calls, 2);
}

// Freeing the client frees every watch and timeout it holds, possibly from inside one of them.
TEST_F(AvahiQtPollTest, OneCallbackFreesItselfAndEveryOtherWatchAndTimeout)
{
    ReadablePipe first;
    ReadablePipe second;
    Script firstScript(poll);
    Script secondScript(poll);
    Script timeoutScript(poll);
    AvahiWatch* a = nullptr;
    AvahiWatch* b = nullptr;
    AvahiTimeout* t = nullptr;
    // Both pipes are readable and either watch may be served first, so both get this callback. It
    // frees the watch being served, and the other one while its own event may already be pending.
    const auto freeAll = [&](Script&) {
        poll->watch_free(a);
        poll->watch_free(b);
        poll->timeout_free(t);
    };
    firstScript.onCall = freeAll;
    secondScript.onCall = freeAll;
    a = poll->watch_new(poll, first.readEnd(), AVAHI_WATCH_IN, onWatch, &firstScript);
    b = poll->watch_new(poll, second.readEnd(), AVAHI_WATCH_IN, onWatch, &secondScript);
    const timeval later = inSeconds(1.0);
    t = poll->timeout_new(poll, &later, onTimeout, &timeoutScript);

    ASSERT_TRUE(QTest::qWaitFor([&] { return firstScript.calls + secondScript.calls > 0; }, 5000));
    spin();
    // Five seconds is well past the timeout's one second, so it would fire here if it were still
    // armed. The empty clock below shows that its timer was removed too, not merely silenced.
    clock.advance(5.0);
    // The sum is checked because the order is open: one callback ran, and the other watch was
    // freed before its turn.
    EXPECT_EQ(firstScript.calls + secondScript.calls, 1);
    EXPECT_EQ(timeoutScript.calls, 0);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(AvahiQtPollTest, TimeoutFiresOnceAtItsTimeAndMayFreeItself)
{
    Script script(poll);
    AvahiTimeout* timeout = nullptr;
    script.onCall = [&](Script&) { poll->timeout_free(timeout); };
    const timeval when = inSeconds(2.0);
    timeout = poll->timeout_new(poll, &when, onTimeout, &script);
    // The steps land at 1.5 and 2.5 seconds, on either side of the 2 second mark. The half second
    // of room absorbs the real time that passes between reading the wall clock and arming the
    // timeout.
    clock.advance(1.5);
    EXPECT_EQ(script.calls, 0);
    clock.advance(1.0);
    EXPECT_EQ(script.calls, 1);
    clock.advance(10.0);
    EXPECT_EQ(script.calls, 1);
}

TEST_F(AvahiQtPollTest, TimeoutReArmedInsideItsCallbackFiresAgainAndNullDisablesIt)
{
    Script script(poll);
    AvahiTimeout* timeout = nullptr;
    // The first and second calls arm the timeout again and the third doesn't, so the steps of 0, 1
    // and 1 seconds bring the count to 1, 2 and 3.
    script.onCall = [&](Script& s) {
        if (s.calls < 3) {
            const timeval next = inSeconds(1.0);
            poll->timeout_update(timeout, &next);
        }
    };
    const timeval now = inSeconds(0.0);
    timeout = poll->timeout_new(poll, &now, onTimeout, &script);
    // The timeout is already due when it is made, and a step of no length must be enough to
    // deliver it.
    clock.advance(0.0);
    EXPECT_EQ(script.calls, 1);
    clock.advance(1.0);
    clock.advance(1.0);
    EXPECT_EQ(script.calls, 3);
    clock.advance(10.0);
    EXPECT_EQ(script.calls, 3) << "an expired timeout stays off until it is updated";

    const timeval later = inSeconds(1.0);
    poll->timeout_update(timeout, &later);
    // The null update arrives while the one second timeout is still pending, so it has to cancel
    // it. The timeout itself lives on and still needs the free below.
    poll->timeout_update(timeout, nullptr);
    clock.advance(5.0);
    EXPECT_EQ(script.calls, 3);
    poll->timeout_free(timeout);
}
