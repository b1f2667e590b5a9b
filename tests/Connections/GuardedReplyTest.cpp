/*
 * Runs GuardedReply over real HTTP on loopback and checks how a wait ends: whole, timed out, too
 * large, cancelled, or with the reply gone. get() sends a request to the fixture's server, await()
 * starts a coroutine that sets `ended` when the guard finishes, and waitForEnd() turns the event
 * loop until then. Traffic takes real time, but the guard's seconds pass only through
 * clock.advance(), so bytes must have arrived before a test moves the clock. `answer` and `close`
 * are set before the event loop first runs.
 */
#include "Connections/GuardedReply.h"

#include "support/ManualClock.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Stop = GuardedReply::Stop;

// The total is shorter than two idle spans, so after a single late byte the total limit comes
// first.
constexpr GuardedReply::Limits limits{.idleSeconds = 8, .totalSeconds = 12, .maximumSize = 1000};

// A plain HTTP peer on loopback, port 0: it answers the first request it reads with `answer`, closing
// the connection when `close` is set, and says more with send().
class GuardedReplyTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0)) << m_server.errorString().toStdString();
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            m_peer = m_server.nextPendingConnection();
            QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] {
                m_request += m_peer->readAll();
                // A request may arrive in pieces; the blank line ends its headers. Later data is
                // not answered again.
                if (m_answered || !m_request.contains("\r\n\r\n"))
                    return;
                m_answered = true;
                // An empty `answer` sends nothing and yet counts as answered, which is how tests
                // get a server that has the request and stays silent.
                m_peer->write(answer);
                // disconnectFromHost() closes only after the pending bytes are written, so the
                // answer still goes out whole.
                if (close)
                    m_peer->disconnectFromHost();
            });
        });
        // A proxy set up on the machine must not come between the test and loopback.
        network->setProxy(QNetworkProxy::NoProxy);
    }

    QNetworkReply* get()
    {
        return network->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()))));
    }

    // Starts a wait for the guard's end; `ended` is set once it resumes.
    void await(GuardedReply& guard)
    {
        // The guard and the flag are parameters, not captures: a coroutine's frame keeps its
        // parameters, while captures would vanish with this temporary lambda at the end of the
        // statement. The task runs at once up to the co_await.
        [](GuardedReply& waited, bool& done) -> QCoro::Task<> {
            co_await waited.finished();
            done = true;
        }(guard, ended);
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return ended; }, 20000);
    }
    bool waitForRequest()
    {
        return QTest::qWaitFor([this] { return m_answered; }, 20000);
    }

    void send(const QByteArray& more)
    {
        ASSERT_TRUE(m_peer);
        m_peer->write(more);
    }

    ManualClock clock;
    // Held by pointer so that a test can destroy it early, and its replies with it.
    std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
    QByteArray answer;
    bool close = false;
    bool ended = false;

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QByteArray m_request;
    bool m_answered = false;
};

TEST_F(GuardedReplyTest, AWholeReplyEndsUnstoppedWithItsBodyForTheCaller)
{
    answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    GuardedReply guard(get(), clock, limits);
    await(guard);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guard.stopped(), Stop::none);
    // The guard has not consumed the body: all five bytes are still there to read after take().
    const GuardedReply::Owned reply = guard.take();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->readAll(), "hello");
}

TEST_F(GuardedReplyTest, SilenceStopsItAsTimedOutAtTheIdleLimit)
{
    GuardedReply guard(get(), clock, limits);
    await(guard);
    ASSERT_TRUE(waitForRequest());
    clock.advance(7.99);
    // Lets the event loop run, so that `ended` is false because nothing stopped and not because
    // the resume had no chance to happen.
    QTest::qWait(50);
    EXPECT_FALSE(ended);
    clock.advance(0.01);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guard.stopped(), Stop::timedOut);
}

TEST_F(GuardedReplyTest, ProgressStartsTheSilenceAgainButNotTheWholeExchange)
{
    // Promises 100 bytes and sends 3, which keeps the reply unfinished.
    answer = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
    QNetworkReply* const raw = get();
    GuardedReply guard(raw, clock, limits);
    await(guard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return raw->bytesAvailable() >= 3; }, 20000));
    clock.advance(7.99);
    send("d");
    ASSERT_TRUE(QTest::qWaitFor([&] { return raw->bytesAvailable() >= 4; }, 20000));
    // 11.99 s in all, 4 s since the last byte.
    clock.advance(4.0);
    QTest::qWait(50);
    EXPECT_FALSE(ended);
    // 12.00 s in all but only 4.01 s since the "d", whose own idle limit lies at 15.99 s, so this
    // stop can only be the total's.
    clock.advance(0.01);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guard.stopped(), Stop::timedOut);
}

struct SizeCase {
    const char* name;
    QByteArray answer;
    Stop stopped;
};

// GoogleTest finds this by its name and prints it for a failing case instead of the struct's
// bytes.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class GuardedReplySize : public GuardedReplyTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(GuardedReplySize, StopsABodyPastTheCapAndReadsOneUpToIt)
{
    answer = GetParam().answer;
    // Without a Content-Length only the closing of the connection ends the body.
    close = true;
    GuardedReply guard(get(), clock, limits);
    await(guard);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guard.stopped(), GetParam().stopped);
}

// The cap of 1000 is itself allowed. A declared 1001 must be stopped on the header alone, since no
// body follows; an undeclared 1001 shows only by counting what arrives.
INSTANTIATE_TEST_SUITE_P(
    Table, GuardedReplySize,
    testing::Values(SizeCase{"DeclaredPastTheCap", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", Stop::tooLarge},
                    SizeCase{"UndeclaredPastTheCap",
                             "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(1001, 'x'), Stop::tooLarge},
                    SizeCase{"ExactlyTheCap", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(1000, 'x'),
                             Stop::none}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(GuardedReplyTest, ACancelStopsItAndTheWaitResumesLaterFromTheEventLoop)
{
    CancelToken cancel;
    GuardedReply guard(get(), clock, limits, cancel);
    await(guard);
    ASSERT_TRUE(waitForRequest());
    cancel.cancel();
    // The event loop has not run since cancel(), so a resume seen here would have come from within
    // that call.
    EXPECT_FALSE(ended) << "resumed inside the reply's finished signal";
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guard.stopped(), Stop::cancelled);

    // A token cancelled before the guard stops it at once.
    ended = false;
    GuardedReply late(get(), clock, limits, cancel);
    EXPECT_EQ(late.stopped(), Stop::cancelled);
    // The stop came before anyone waited, and the wait must still end.
    await(late);
    EXPECT_TRUE(waitForEnd());
}

TEST_F(GuardedReplyTest, AReplyThatGoesEndsTheWaitWithNothingToTake)
{
    GuardedReply guard(get(), clock, limits);
    await(guard);
    ASSERT_TRUE(waitForRequest());
    // Deletes the unfinished reply under the guard, which must then give null and not a dangling
    // pointer.
    network.reset();
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(guard.reply());
    EXPECT_FALSE(guard.take());
}

} // namespace
