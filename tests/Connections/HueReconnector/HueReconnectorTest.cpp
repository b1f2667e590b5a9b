/*
 * Drives HueReconnector on a hand-moved clock with scripted loads and fetches, so neither a
 * keyring nor a network is involved. The first part gives start() a load that waits and then
 * yields a fixed outcome, and compares the logged running, idle and completed events with the
 * exact order expected. The second part calls fetchInventory directly and reads from the recorded
 * start times when it retries, when it gives up and what a cancel yields. Waits end when a test
 * moves the clock or cancels them; work without a wait finishes inside the call that starts it.
 */
#include "Connections/HueReconnector/HueReconnector.h"

#include "support/AwaitTask.h"
#include "support/ManualClock.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using Outcome = HueReconnector::Outcome;
using Connection = HueReconnector::Connection;

// A found connection (with no client: these tests never talk to a Bridge).
std::optional<Connection> connection(const char* host)
{
    // The host is the one part that varies, so a test can tell from it which attempt's outcome was
    // delivered.
    return Connection{HueCredentials{QString::fromLatin1(host), QStringLiteral("00e41290957ce8b5"),
                                     QStringLiteral("key"), QStringLiteral("0123456789abcdef0123456789abcdef")},
                      nullptr, HueInventory{}};
}

// Waits on the clock, then yields the outcome; a load that ignores its token keeps waiting.
QCoro::Task<Outcome> waitThen(Clock& clock, double seconds, CancelToken token, Outcome outcome, bool honoursCancel)
{
    // A named token: g++ 12 mishandles a conditional's temporary inside co_await.
    const CancelToken waitToken = honoursCancel ? token : CancelToken();
    // Whether the wait ran out or was cancelled isn't looked at: the outcome is returned either
    // way. A cancelled load can therefore still end with a connection, which the reconnector has
    // to drop.
    co_await clock.wait(seconds, waitToken);
    co_return outcome;
}

// Builds a load that takes `seconds` of clock time. When `tokens` is given, it collects the token
// handed to each run, so a test can check later whether that run was told to stop.
HueReconnector::Load loadAfter(Clock& clock, double seconds, Outcome outcome, bool honoursCancel = false,
                               std::vector<CancelToken>* tokens = nullptr)
{
    // This lambda is no coroutine itself. It passes its captures to waitThen, whose by-value
    // parameters are copied into the coroutine frame, so a waiting load doesn't depend on the
    // lambda staying alive. The clock is only referenced and must outlive the wait.
    return [&clock, seconds, outcome, honoursCancel, tokens](CancelToken token) {
        if (tokens)
            tokens->push_back(token);
        return waitThen(clock, seconds, token, outcome, honoursCancel);
    };
}

// Never suspends, and a QCoro task starts running when it is called, so the task is already
// finished when the reconnector receives it.
QCoro::Task<Outcome> immediately(Outcome outcome)
{
    co_return outcome;
}

// Records runningChanged and completed calls in the order they happen.
struct Log {
    std::vector<std::string> events;
    std::vector<Outcome> outcomes;

    // The slot captures this log and has no context object to disconnect it, so the log must
    // outlive the reconnector's last signal.
    void attach(HueReconnector& reconnector)
    {
        QObject::connect(&reconnector, &HueReconnector::runningChanged,
                         [this](bool running) { events.push_back(running ? "running" : "idle"); });
    }
    // The returned callback keeps its own copy of the name but only a pointer to the log. The name
    // tells attempts apart in the event list.
    HueReconnector::Completed completed(std::string name)
    {
        return [this, name](Outcome outcome) {
            events.push_back("completed " + name);
            outcomes.push_back(std::move(outcome));
        };
    }
};

using Events = std::vector<std::string>;

class HueReconnectorTest : public testing::Test {
protected:
    HueReconnectorTest() { log.attach(reconnector); }

    // Members are destroyed in reverse order, so the reconnector goes first, while the log its
    // signals write to and the clock its loads wait on still exist.
    ManualClock clock;
    Log log;
    HueReconnector reconnector;
};

} // namespace

TEST_F(HueReconnectorTest, AttemptReportsIdleThenItsOutcome)
{
    reconnector.start(loadAfter(clock, 1.0, connection("192.168.1.20")), log.completed("first"));
    EXPECT_TRUE(reconnector.isRunning());
    EXPECT_EQ(log.events, Events{"running"});

    // The load resumes inside advance(), so the whole ending has run when it returns: first idle,
    // then the outcome.
    clock.advance(1.0);
    EXPECT_FALSE(reconnector.isRunning());
    EXPECT_EQ(log.events, (Events{"running", "idle", "completed first"}));
    ASSERT_EQ(log.outcomes.size(), 1u);
    ASSERT_TRUE(log.outcomes[0].ok());
    ASSERT_TRUE(log.outcomes[0]->has_value());
    EXPECT_EQ((*log.outcomes[0])->credentials.host, QStringLiteral("192.168.1.20"));
}

// Both ways of ending without a connection go through the same steps as a success. No pairing is
// an ok outcome with an empty optional; a failure is an outcome that isn't ok.
TEST_F(HueReconnectorTest, NoPairingAndFailuresArriveAsOutcomes)
{
    reconnector.start(loadAfter(clock, 0.5, std::optional<Connection>()), log.completed("none"));
    clock.advance(0.5);
    reconnector.start(loadAfter(clock, 0.5, AppError::message(QStringLiteral("Bridge gone."))), log.completed("error"));
    clock.advance(0.5);
    EXPECT_EQ(log.events, (Events{"running", "idle", "completed none", "running", "idle", "completed error"}));
    ASSERT_EQ(log.outcomes.size(), 2u);
    ASSERT_TRUE(log.outcomes[0].ok());
    EXPECT_FALSE(log.outcomes[0]->has_value());
    ASSERT_FALSE(log.outcomes[1].ok());
    EXPECT_EQ(log.outcomes[1].error().description(), QStringLiteral("Bridge gone."));
}

// Counted from the first start, the first load is due at 2 s; the second starts at 1 s and is due
// at 4 s. The first ignores its token and does finish at 2 s, but its outcome must not reach
// either callback or end the second attempt.
TEST_F(HueReconnectorTest, ANewAttemptSupersedesTheRunningOne)
{
    std::vector<CancelToken> tokens;
    reconnector.start(loadAfter(clock, 2.0, connection("10.0.0.1"), false, &tokens), log.completed("first"));
    clock.advance(1.0);
    reconnector.start(loadAfter(clock, 3.0, connection("10.0.0.2"), false, &tokens), log.completed("second"));
    // Superseding closes the first attempt with an idle of its own before the second reports
    // running, so the signals stay paired. No completed call belongs to that idle.
    EXPECT_EQ(log.events, (Events{"running", "idle", "running"}));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(tokens[0].isCancelled()) << "the superseded load is told to stop";

    clock.advance(1.0); // the first load finishes anyway
    EXPECT_EQ(log.events, (Events{"running", "idle", "running"}));
    clock.advance(2.0);
    EXPECT_EQ(log.events, (Events{"running", "idle", "running", "idle", "completed second"}));
    ASSERT_EQ(log.outcomes.size(), 1u);
    EXPECT_EQ((*log.outcomes[0])->credentials.host, QStringLiteral("10.0.0.2"));
}

// Covers both idle states: before any attempt, where the cancel must not carry over to the next
// start, and after one has completed, where it must not add another idle.
TEST_F(HueReconnectorTest, CancelWhenIdleCallsNothing)
{
    reconnector.cancel();
    reconnector.start(loadAfter(clock, 1.0, connection("10.0.0.1")), log.completed("first"));
    clock.advance(1.0);
    reconnector.cancel();
    EXPECT_EQ(log.events, (Events{"running", "idle", "completed first"}));
}

// However the attempt is cancelled, it ends once, at the cancel, and its outcome is never delivered.
struct CancelCase {
    const char* name;
    // Receives both handles, and each row uses just one of them, so the same test body covers
    // either way of cancelling.
    std::function<void(HueReconnector&, CancelToken&)> cancel;
    friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }
};

class HueReconnectorCancels : public HueReconnectorTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(HueReconnectorCancels, EndsOnceAndDeliversNothing)
{
    // The load ignores its token and is due at 2 s, while the cancel comes at 1 s. The later
    // advance to 6 s lets it finish, which shows that a late outcome is discarded rather than
    // merely never produced.
    CancelToken token = reconnector.start(loadAfter(clock, 2.0, connection("10.0.0.1")), log.completed("first"));
    clock.advance(1.0);
    GetParam().cancel(reconnector, token);
    EXPECT_FALSE(reconnector.isRunning());
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(log.events, (Events{"running", "idle"}));

    clock.advance(5.0);
    GetParam().cancel(reconnector, token); // again: nothing more
    EXPECT_EQ(log.events, (Events{"running", "idle"}));
    EXPECT_TRUE(log.outcomes.empty());
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, HueReconnectorCancels,
    testing::Values(CancelCase{"ThroughTheReconnector", [](HueReconnector& r, CancelToken&) { r.cancel(); }},
                    CancelCase{"ThroughTheAttemptsToken", [](HueReconnector&, CancelToken& t) { t.cancel(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HueReconnectorTest, TokenOfAFinishedAttemptNoLongerReachesTheReconnector)
{
    CancelToken first = reconnector.start(loadAfter(clock, 1.0, connection("10.0.0.1")), log.completed("first"));
    clock.advance(1.0);
    reconnector.start(loadAfter(clock, 1.0, connection("10.0.0.2")), log.completed("second"));
    // The first attempt is over, so its token must not be tied to whatever runs now: the second
    // attempt goes on and completes.
    first.cancel();
    EXPECT_TRUE(reconnector.isRunning());
    clock.advance(1.0);
    EXPECT_EQ(log.events, (Events{"running", "idle", "completed first", "running", "idle", "completed second"}));
}

// All three events happen before start() returns. A caller can't rely on holding the attempt's
// token by the time its completed callback runs.
TEST_F(HueReconnectorTest, LoadThatFinishesAtOnceCompletesInsideStart)
{
    reconnector.start([](CancelToken) { return immediately(connection("10.0.0.1")); }, log.completed("first"));
    EXPECT_FALSE(reconnector.isRunning());
    EXPECT_EQ(log.events, (Events{"running", "idle", "completed first"}));
}

// Works because the reconnector is idle before it calls completed; the inner start is a new
// attempt and supersedes nothing. The second wait begins at 1 s, during the advance, and is due at
// 2 s, so the single call carries both attempts to their end.
TEST_F(HueReconnectorTest, CompletedMayStartTheNextAttempt)
{
    reconnector.start(loadAfter(clock, 1.0, std::optional<Connection>()), [this](Outcome) {
        log.events.push_back("completed first");
        reconnector.start(loadAfter(clock, 1.0, connection("10.0.0.2")), log.completed("second"));
    });
    clock.advance(2.0);
    EXPECT_EQ(log.events, (Events{"running", "idle", "completed first", "running", "idle", "completed second"}));
}

// Destruction cancels the token but emits no idle and delivers no outcome. The clock, log and
// token list live outside the inner scope, so they can still be checked, and the advance gives the
// leftover load its chance to resume with the reconnector gone.
TEST(HueReconnectorLifetime, DroppingTheReconnectorStopsTheAttemptQuietly)
{
    ManualClock clock;
    Log log;
    std::vector<CancelToken> tokens;
    {
        HueReconnector reconnector;
        log.attach(reconnector);
        reconnector.start(loadAfter(clock, 2.0, connection("10.0.0.1"), true, &tokens), log.completed("first"));
    }
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0].isCancelled());
    clock.advance(5.0);
    EXPECT_EQ(log.events, Events{"running"});
}

// --- Riding out a network that is not up yet.

namespace {

// A scripted fetch: each call takes `seconds` of clock time and gives the next scripted result
// (the last one repeats), recording when it started.
struct ScriptedFetch {
    // With `each` left at 0 a fetch finishes without waiting, so only the pauses between tries
    // take clock time.
    ScriptedFetch(Clock& c, std::vector<Result<HueInventory>> s, double each = 0)
        : clock(c), script(std::move(s)), seconds(each)
    {}

    Clock& clock;
    std::vector<Result<HueInventory>> script;
    double seconds;
    std::vector<double> startedAt;

    // Works on the object by reference, and function() captures its address, so the ScriptedFetch
    // must stay in place until the last fetch has ended.
    static QCoro::Task<Result<HueInventory>> run(ScriptedFetch& self)
    {
        self.startedAt.push_back(self.clock.now());
        // The start just recorded is counted already, hence the minus one. With two results, the
        // third call gives min(3, 2) - 1 = 1, the last one again. The script must hold at least
        // one result, or the subtraction would wrap round.
        const std::size_t index = std::min(self.startedAt.size(), self.script.size()) - 1;
        Result<HueInventory> result = self.script[index];
        // The wait takes no token, so a fetch under way runs its full time even after a cancel.
        if (self.seconds > 0)
            co_await self.clock.wait(self.seconds);
        co_return result;
    }
    std::function<QCoro::Task<Result<HueInventory>>()> function()
    {
        return [this] { return run(*this); };
    }
};

// The code is what these tests vary to decide on a retry; the text merely makes a failed
// comparison readable.
AppError networkError(QNetworkReply::NetworkError code)
{
    return AppError::platform(QStringLiteral("network error %1").arg(int(code)), code);
}

// Holds one resource so that it differs from an empty inventory in a comparison.
HueInventory oneLight()
{
    HueResource light;
    light.id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    return HueInventory({light});
}

} // namespace

TEST(HueReconnectorFetch, OfflineAtLaunchRetriesEveryHalfSecondForTwelveSecondsThenGivesTheLastError)
{
    ManualClock clock(0.0);
    ScriptedFetch fetch{clock, {networkError(QNetworkReply::UnknownNetworkError)}};
    auto task = HueReconnector::fetchInventory(clock, fetch.function(), {});
    // Goes well past the limit, so the count below shows that the retries stopped by themselves
    // and not because the clock did. The try at 11.5 s still earns another wait; the one at 12.0 s
    // fails at the limit and ends it, giving 12 / 0.5 + 1 = 25.
    clock.advance(30.0);
    ASSERT_TRUE(task.isReady());
    const auto result = awaitTask(std::move(task)).value();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code(), QNetworkReply::UnknownNetworkError);
    ASSERT_EQ(fetch.startedAt.size(), 25u); // at 0, 0.5, ..., 12.0
    for (std::size_t i = 0; i < fetch.startedAt.size(); ++i)
        EXPECT_DOUBLE_EQ(fetch.startedAt[i], 0.5 * double(i));
}

// Each of the three failures carries a different code, so this also pins that all three count as a
// network not up yet. Three waits of half a second put the successful try at 1.5 s.
TEST(HueReconnectorFetch, NetworkComingUpWithinTheGraceGivesTheInventory)
{
    ManualClock clock(0.0);
    ScriptedFetch fetch{clock,
                        {networkError(QNetworkReply::UnknownNetworkError),
                         networkError(QNetworkReply::NetworkSessionFailedError),
                         networkError(QNetworkReply::TemporaryNetworkFailureError), oneLight()}};
    auto task = HueReconnector::fetchInventory(clock, fetch.function(), {});
    clock.advance(1.5);
    ASSERT_TRUE(task.isReady());
    const auto result = awaitTask(std::move(task)).value();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result, oneLight());
    EXPECT_EQ(fetch.startedAt, (std::vector<double>{0.0, 0.5, 1.0, 1.5}));
}

// The limit is checked when a failure arrives and doesn't cut a fetch short. Tries end at 5 and
// 10.5 s, both within 12 s, and each is followed by a half-second wait; the third ends at 16 s and
// isn't repeated.
TEST(HueReconnectorFetch, SlowFetchesAreRetriedUntilAFailureComesAfterTheDeadline)
{
    ManualClock clock(0.0);
    ScriptedFetch fetch{clock, {networkError(QNetworkReply::NetworkSessionFailedError)}, 5.0};
    auto task = HueReconnector::fetchInventory(clock, fetch.function(), {});
    clock.advance(30.0);
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(fetch.startedAt, (std::vector<double>{0.0, 5.5, 11.0})); // the last one ends at 16 s
}

struct NotRetried {
    const char* name;
    AppError error;
    friend void PrintTo(const NotRetried& c, std::ostream* os) { *os << c.name; }
};

class HueReconnectorFetchDoesNotRetry : public testing::TestWithParam<NotRetried> {};

TEST_P(HueReconnectorFetchDoesNotRetry, AndGivesTheErrorUnchanged)
{
    ManualClock clock(0.0);
    // A second try would succeed, so a wrong retry shows up as an ok result as well as in the
    // count. Advancing 5 s leaves ample time for the half-second wait it would need.
    ScriptedFetch fetch{clock, {GetParam().error, oneLight()}};
    auto task = HueReconnector::fetchInventory(clock, fetch.function(), {});
    clock.advance(5.0);
    ASSERT_TRUE(task.isReady());
    const auto result = awaitTask(std::move(task)).value();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().error);
    EXPECT_EQ(fetch.startedAt.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HueReconnectorFetchDoesNotRetry,
    testing::Values(NotRetried{"TimedOut", networkError(QNetworkReply::TimeoutError)},
                    NotRetried{"ConnectionRefused", networkError(QNetworkReply::ConnectionRefusedError)},
                    NotRetried{"HostNotFound", networkError(QNetworkReply::HostNotFoundError)},
                    NotRetried{"RemoteHostClosed", networkError(QNetworkReply::RemoteHostClosedError)},
                    NotRetried{"TlsRefused", networkError(QNetworkReply::SslHandshakeFailedError)},
                    NotRetried{"BridgeMessage", AppError::message(QStringLiteral("A different Hue Bridge answered "
                                                                                 "at this address. Search again."))},
                    NotRetried{"LinkButton", AppError::linkButtonNotPressed()},
                    // A message that happens to carry no platform code is not a network failure.
                    NotRetried{"PlatformWithoutCode", AppError::platform(QStringLiteral("odd"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HueReconnectorFetch, CancelDuringTheRetryWaitEndsWithTheCancellation)
{
    ManualClock clock(0.0);
    CancelToken cancel;
    ScriptedFetch fetch{clock, {networkError(QNetworkReply::UnknownNetworkError)}};
    auto task = HueReconnector::fetchInventory(clock, fetch.function(), cancel);
    // Tries have started at 0, 0.5 and 1.0 s, and the wait until 1.5 s is pending, so the cancel
    // falls between two fetches. It must replace the last network error as the result.
    clock.advance(1.2);
    cancel.cancel();
    clock.runDue(); // the cancelled wait resumes from the event loop
    ASSERT_TRUE(task.isReady());
    const auto result = awaitTask(std::move(task)).value();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), HueReconnector::cancelledError());
    EXPECT_EQ(fetch.startedAt.size(), 3u);
    // Passes the times at which further tries would have started; the count must stay at three.
    clock.advance(5.0);
    EXPECT_EQ(fetch.startedAt.size(), 3u);
}

// The fetch succeeds at 1 s although the cancel came at 0.5 s. The token therefore has to be
// checked after a successful fetch too, not just before a retry, or the cancelled caller would be
// handed the inventory.
TEST(HueReconnectorFetch, CancelWhileTheLastFetchRunsDropsItsInventory)
{
    ManualClock clock(0.0);
    CancelToken cancel;
    ScriptedFetch fetch{clock, {oneLight()}, 1.0};
    auto task = HueReconnector::fetchInventory(clock, fetch.function(), cancel);
    clock.advance(0.5);
    cancel.cancel();
    clock.advance(1.0);
    ASSERT_TRUE(task.isReady());
    const auto result = awaitTask(std::move(task)).value();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), HueReconnector::cancelledError());
}
