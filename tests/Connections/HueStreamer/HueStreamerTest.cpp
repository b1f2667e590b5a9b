/*
 * Runs a HueStreamer over loopback against a real DTLS server in the test process or an OpenSSL
 * one, and checks what the caller, the server and the `failed` signal see. A connect is started as
 * a detached coroutine that writes its result into a shared Outcome, which the test then polls
 * while the event loop turns. Errors before the stream is up belong to that Outcome, while a
 * stream that breaks later is reported through `failed`. Timeout tests swap the fixture's system
 * clock for a ManualClock, so the handshake limit expires when the test says so. The server has to
 * listen before its port is used.
 */
#include "Connections/HueStreamer/HueStreamer.h"
#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "Platform/SystemClock.h"
#include "support/DtlsTestServer.h"
#include "support/ManualClock.h"
#include "support/OpenSslDtlsServer.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Channels = std::vector<HueStreamPacket::Channel>;
using Outcome = std::shared_ptr<std::optional<Result<void>>>;

// 32 hex digits in mixed case, which decode to the 16 key bytes below. The streamer is given this
// text and the servers the bytes, so a completed handshake also shows that the text was decoded
// correctly. The bytes are built from this constant, so it must stay defined first.
const QString clientKeyHex = QStringLiteral("00112233445566778899AABBccddeeff");
const QByteArray clientKey = QByteArray::fromHex(clientKeyHex.toLatin1());
const QString applicationKey = QStringLiteral("glowmill-application-key-0123456789abcdef");
const QString applicationID = QStringLiteral("8c1d5d2e-4b0a-4c3e-9f11-2a7b6c5d4e3f");
const QString areaID = QStringLiteral("5d3a2c1b-7e6f-4a09-8b1c-0d2e3f405162");

// Real-time ceiling for a wait. qWaitFor() returns as soon as its condition holds, so a passing
// test doesn't pay for a generous value.
constexpr int waitMs = 10000;

HueCredentials credentials(QString host = QStringLiteral("127.0.0.1"), QString key = clientKeyHex)
{
    return {std::move(host), QStringLiteral("001788fffe123456"), applicationKey, std::move(key)};
}

// Both parameters are taken by value because they must live in the coroutine frame: startConnect()
// drops the returned task and goes on while the connect is still running. The shared Outcome stays
// valid even if the test ends first.
QCoro::Task<> keep(QCoro::Task<Result<void>> task, Outcome into)
{
    *into = co_await std::move(task);
}

// Starts a connect; the outcome appears once it finishes (at once when it fails before any I/O).
Outcome startConnect(HueStreamer& streamer, HueCredentials pairing, std::optional<QString> id, quint16 port)
{
    // An empty optional means the connect is still running, which keeps that state apart from both
    // success and failure.
    auto outcome = std::make_shared<std::optional<Result<void>>>();
    keep(streamer.connect(std::move(pairing), std::move(id), port), outcome);
    return outcome;
}

bool waitFor(const Outcome& outcome)
{
    // Turns the event loop while waiting; without that neither the sockets nor the suspended
    // coroutine could make progress.
    return QTest::qWaitFor([&] { return outcome->has_value(); }, waitMs);
}

QString errorText(const Outcome& outcome)
{
    // A pending or successful connect gets a placeholder text, so comparing with an expected error
    // is allowed at any moment and a mismatch shows the actual state.
    if (!outcome->has_value())
        return QStringLiteral("<still connecting>");
    return (*outcome)->ok() ? QStringLiteral("<connected>") : (*outcome)->error().description();
}

// A datagram sent on loopback is nearly always queued at the receiver when the send returns, but a busy
// machine can leave its delivery to a kernel thread for a moment.
bool waitForFrames(DtlsTestServer& server, qsizetype count)
{
    // The condition also accepts more frames than asked for, so callers that need an exact number
    // compare the size again afterwards.
    return QTest::qWaitFor(
        [&] {
            server.processPending();
            return server.frames().size() >= count;
        },
        waitMs);
}

Channels twoChannels(double level)
{
    // Level 0.2 gives channel 3 the colour (0.2, 0.5, 0.25) and channel 7 (0.8, 0.0, 1.0), so
    // frames with different levels differ in both channels.
    return {{3, RGB{level, 0.5, 0.25}}, {7, RGB{1.0 - level, 0.0, 1.0}}};
}

const QString timeoutText = QStringLiteral(
    "Entertainment handshake timed out. Check the Bridge and make sure another sync app isn't using this area.");

// Streamers are locals of the test bodies, so they are gone before TearDown() runs and before the
// clock, server and failure list they work with are destroyed.
class HueStreamerTest : public ::testing::Test {
protected:
    // Connections dropped inside their own handlers are deleted once the event loop comes round.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A streamer connected to `server` with the application ID as identity, failures recorded.
    void connectTo(HueStreamer& streamer, quint16 port)
    {
        // Connected before the handshake starts, so a failure signalled during the connect would
        // be recorded too. Tests that count failures rely on this list being filled from the
        // beginning.
        QObject::connect(&streamer, &HueStreamer::failed, [this](const QString& text) { failures.append(text); });
        const Outcome outcome = startConnect(streamer, credentials(), applicationID, port);
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_TRUE((*outcome)->ok()) << errorText(outcome).toStdString();
        ASSERT_TRUE(streamer.connected());
    }

    // Real time. Tests that depend on the handshake limit create their own ManualClock instead.
    SystemClock clock;
    // Accepts the application ID as identity. It has no port until a test calls listen(), and
    // tests that need another identity build their own server.
    DtlsTestServer server{applicationID.toUtf8(), clientKey};
    QStringList failures;
};

// --- The key is checked before anything goes on the network ---

struct BadKeyCase {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and use
    // letters, digits and underscores.
    const char* name;
    QString clientKey;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; its fallback would
// be a dump of the object's bytes.
void PrintTo(const BadKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class HueStreamerBadKeyTest : public HueStreamerTest, public ::testing::WithParamInterface<BadKeyCase> {};

TEST_P(HueStreamerBadKeyTest, FailsAtOnceWithoutOpeningAConnection)
{
    // The server listens although no connection is expected, so that a stray datagram would arrive
    // and be counted.
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);
    const Outcome outcome = startConnect(streamer, credentials(QStringLiteral("127.0.0.1"), GetParam().clientKey),
                                         applicationID, server.port());

    // There is deliberately no waitFor() here: the coroutine runs straight through to its error,
    // so the result must be present when startConnect() returns.
    ASSERT_TRUE(outcome->has_value()) << "a bad key must fail before any I/O";
    EXPECT_EQ(errorText(outcome), QStringLiteral("Invalid Entertainment key. Pair the Bridge again."));
    EXPECT_FALSE(streamer.connected());
    // Drains the socket first; a datagram still queued there would otherwise be missed by the
    // count.
    server.processPending();
    EXPECT_EQ(server.datagramsReceived(), 0);
}

// QByteArray::fromHex() skips characters that aren't hex digits and accepts an odd number of
// digits, so the 33-character key with a trailing space, and even the 31-digit one, would still
// decode to 16 bytes. These cases therefore need the text itself to be checked, not just the
// decoded length. The others keep 32 characters but replace one digit with something that isn't
// hex, apart from the empty key.
INSTANTIATE_TEST_SUITE_P(Keys, HueStreamerBadKeyTest,
                         ::testing::Values(BadKeyCase{"thirty_one_digits", clientKeyHex.left(31)},
                                           BadKeyCase{"letter_g_among_32", clientKeyHex.left(31) + u'g'},
                                           BadKeyCase{"space_within_32", clientKeyHex.left(31) + u' '},
                                           BadKeyCase{"trailing_space_after_32", clientKeyHex + u' '},
                                           BadKeyCase{"trailing_newline_after_31", clientKeyHex.left(31) + u'\n'},
                                           BadKeyCase{"sign_in_place_of_a_digit", u'+' + clientKeyHex.mid(1)},
                                           BadKeyCase{"empty", QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Identity ---

struct IdentityCase {
    const char* name;
    // std::nullopt stands for a caller without an application ID, in which case the application
    // key is expected as the identity.
    std::optional<QString> applicationID;
    QString expectedIdentity;
};

void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class HueStreamerIdentityTest : public HueStreamerTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(HueStreamerIdentityTest, OffersTheExpectedIdentityAndCompletesTheHandshake)
{
    // Built per case because the fixture's server is tied to the application ID, while one case
    // has to offer the application key.
    DtlsTestServer expecting(GetParam().expectedIdentity.toUtf8(), clientKey);
    ASSERT_TRUE(expecting.listen());
    HueStreamer streamer(clock);

    const Outcome outcome = startConnect(streamer, credentials(), GetParam().applicationID, expecting.port());
    ASSERT_TRUE(waitFor(outcome));

    EXPECT_TRUE((*outcome)->ok()) << errorText(outcome).toStdString();
    EXPECT_TRUE(streamer.connected());
    // Comparing the whole list also demands that the identity was offered exactly once.
    EXPECT_EQ(expecting.identities(), QList<QByteArray>{GetParam().expectedIdentity.toUtf8()});
}

INSTANTIATE_TEST_SUITE_P(Identities, HueStreamerIdentityTest,
                         ::testing::Values(IdentityCase{"application_id_when_given", applicationID, applicationID},
                                           IdentityCase{"application_key_without_an_id", std::nullopt, applicationKey}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HueStreamerTest, AWrongIdentityFailsTheConnectOnly)
{
    DtlsTestServer expecting(QByteArrayLiteral("someone-else"), clientKey);
    ASSERT_TRUE(expecting.listen());
    HueStreamer streamer(clock);
    QObject::connect(&streamer, &HueStreamer::failed, [this](const QString& text) { failures.append(text); });

    const Outcome outcome = startConnect(streamer, credentials(), applicationID, expecting.port());
    ASSERT_TRUE(waitFor(outcome));

    // The start of the text is compared and the rest left open, since the detail after the colon
    // comes from the failure itself.
    EXPECT_TRUE(errorText(outcome).startsWith(QStringLiteral("Entertainment connection failed: ")))
        << errorText(outcome).toStdString();
    EXPECT_FALSE(streamer.connected());
    EXPECT_EQ(expecting.handshakesFailed(), 1);
    // The caller already has the error as the result of connect(), so the signal must stay quiet.
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(HueStreamerTest, AHostNameIsResolvedFirst)
{
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);

    const Outcome outcome =
        startConnect(streamer, credentials(QStringLiteral("localhost")), applicationID, server.port());
    ASSERT_TRUE(waitFor(outcome));

    EXPECT_TRUE((*outcome)->ok()) << errorText(outcome).toStdString();
    EXPECT_EQ(server.handshakesCompleted(), 1);
}

TEST_F(HueStreamerTest, AHostThatDoesNotResolveFailsTheConnectWithoutWaiting)
{
    // This clock is never advanced, so the handshake limit can't expire and the failure has to
    // come from the lookup.
    ManualClock manual;
    HueStreamer streamer(manual);
    const Outcome outcome = startConnect(streamer, credentials(QString()), applicationID, HueStreamer::defaultPort);
    ASSERT_TRUE(waitFor(outcome));

    EXPECT_TRUE(errorText(outcome).startsWith(QStringLiteral("Entertainment connection failed: ")))
        << errorText(outcome).toStdString();
    EXPECT_EQ(manual.pendingCount(), 0u) << "the handshake limit is cancelled with the connect";
}

TEST_F(HueStreamerTest, ABridgePortWithNothingBehindItFailsTheConnectWithoutWaiting)
{
    ManualClock manual;
    // Listening and closing again yields a port number that was just free, so that nothing is
    // behind it when the streamer connects.
    ASSERT_TRUE(server.listen());
    const quint16 port = server.port();
    server.close();
    HueStreamer streamer(manual);
    QObject::connect(&streamer, &HueStreamer::failed, [this](const QString& text) { failures.append(text); });

    const Outcome outcome = startConnect(streamer, credentials(), applicationID, port);
    ASSERT_TRUE(waitFor(outcome));

    EXPECT_TRUE(errorText(outcome).startsWith(QStringLiteral("Entertainment connection failed: ")))
        << errorText(outcome).toStdString();
    EXPECT_TRUE(failures.isEmpty()) << "a failed handshake reaches the caller only";
    // Manual time never moved, so the connect ended on the socket error; the limit it had started
    // must be gone as well.
    EXPECT_EQ(manual.pendingCount(), 0u);
}

// --- Frames ---

TEST_F(HueStreamerTest, FramesReachAForeignDtlsStackByteForByte)
{
    OpenSslDtlsServer openssl(applicationID.toUtf8(), clientKey);
    ASSERT_TRUE(openssl.start()) << openssl.errorText().toStdString();
    HueStreamer streamer(clock);
    connectTo(streamer, openssl.port());

    std::vector<QByteArray> expected;
    for (std::uint8_t sequence = 0; sequence < 3; ++sequence) {
        const Channels channels = twoChannels(0.2 * sequence);
        // The expectation comes from the same encoder the product uses, so this proves unaltered
        // transport and sequence numbers counting from 0, not the packet layout.
        expected.push_back(*HueStreamPacket::encode(areaID, sequence, channels));
        streamer.send(areaID, channels);
    }
    // The factor 2 matches the two channels of twoChannels(); both must change together.
    const qsizetype frameSize = HueStreamPacket::headerSize + 2 * HueStreamPacket::channelSize;
    ASSERT_TRUE(QTest::qWaitFor([&] { return openssl.records("HueStream", frameSize).size() >= 3; }, waitMs))
        << openssl.output().toStdString();

    const QList<QByteArray> received = openssl.records("HueStream", frameSize);
    ASSERT_EQ(received.size(), 3);
    // Hex strings make a mismatch readable in the test output.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(received[i].toHex().toStdString(), expected[i].toHex().toStdString()) << "frame " << i;
    EXPECT_EQ(streamer.sentFrames(), 3);
}

TEST_F(HueStreamerTest, TheSequenceCountsFromZeroAndWrapsAfter255)
{
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);
    connectTo(streamer, server.port());

    const Channels channels{{1, RGB::warm}};
    // 257 frames are the least that show the wrap: they carry 0 to 255 and then 0 again, which
    // leaves 1 as the next number.
    for (int i = 0; i < 257; ++i) {
        streamer.send(areaID, channels);
        server.processPending(); // keeps the receive buffer from overflowing
    }

    ASSERT_TRUE(waitForFrames(server, 257)) << server.frames().size();
    ASSERT_EQ(server.frames().size(), 257);
    // Byte 11 of a frame holds the sequence number. Frame 255 must carry 255 and frame 256 must
    // carry 256 % 256 = 0.
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(std::uint8_t(server.frames()[i][11]), std::uint8_t(i % 256)) << "frame " << i;
    EXPECT_EQ(server.frames()[256], *HueStreamPacket::encode(areaID, 0, channels));
    // The frame count keeps growing where the sequence wraps, so the two differ from here on.
    EXPECT_EQ(streamer.sentFrames(), 257);
    EXPECT_EQ(streamer.sequence(), 1);
}

TEST_F(HueStreamerTest, AFrameTheEncoderRefusesSendsNothingAndKeepsTheSequence)
{
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);
    connectTo(streamer, server.port());
    const Channels good{{1, RGB::warm}};

    streamer.send(areaID, good);
    // Three refusals follow: a channel ID used twice, no channels at all, and an area ID without
    // its hyphens. The good frame before them used sequence 0, so the next number must remain 1
    // throughout.
    const Channels duplicated{{4, RGB::warm}, {4, RGB::black}};
    streamer.send(areaID, duplicated);
    streamer.send(areaID, Channels{});
    streamer.send(areaID.toUpper().remove(u'-'), good);
    ASSERT_TRUE(waitForFrames(server, 1));
    EXPECT_EQ(server.frames().size(), 1);
    EXPECT_EQ(streamer.sequence(), 1);
    EXPECT_EQ(streamer.sentFrames(), 1);

    streamer.send(areaID, good);
    ASSERT_TRUE(waitForFrames(server, 2));
    ASSERT_EQ(server.frames().size(), 2);
    // The next good frame carries 1, so the receiver sees no gap where the refused frames were.
    EXPECT_EQ(server.frames()[1], *HueStreamPacket::encode(areaID, 1, good));
}

TEST_F(HueStreamerTest, NothingIsSentBeforeAConnectOrAfterStop)
{
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);
    const Channels channels{{1, RGB::warm}};
    streamer.send(areaID, channels);
    server.processPending();
    EXPECT_EQ(server.datagramsReceived(), 0);

    connectTo(streamer, server.port());
    streamer.send(areaID, channels);
    // Of the three sends in this test, the one between the connect and this call is the one that
    // may arrive.
    streamer.stop();
    streamer.send(areaID, channels);

    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closedByClient() == 1; }, waitMs))
        << "stop() says goodbye with close_notify";
    // Picks up anything that came in after the close, so that a frame sent after stop() would show
    // up in the count.
    server.processPending();
    EXPECT_EQ(server.frames().size(), 1);
    EXPECT_FALSE(streamer.connected());
    EXPECT_TRUE(failures.isEmpty()) << "stop() is no failure";
}

// --- Handshake limit and cancellation ---

TEST_F(HueStreamerTest, ABridgeThatNeverAnswersTimesOutAfterEightSeconds)
{
    ManualClock manual;
    ASSERT_TRUE(server.listen());
    server.setSilent(true);
    HueStreamer streamer(manual);
    QObject::connect(&streamer, &HueStreamer::failed, [this](const QString& text) { failures.append(text); });

    const Outcome outcome = startConnect(streamer, credentials(), applicationID, server.port());
    // Waits in real time for the first handshake datagram, so that the connect is truly under way
    // before manual time moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.datagramsReceived() > 0; }, waitMs));
    // The limit is written out as 7.9 + 0.1 seconds instead of using HueStreamer::handshakeLimit,
    // so a changed constant makes this test fail.
    manual.advance(7.9);
    EXPECT_FALSE(outcome->has_value());
    manual.advance(0.1);

    // No wait is needed: the timeout callback runs inside advance() and resumes the waiting
    // coroutine before it returns.
    EXPECT_EQ(errorText(outcome), timeoutText);
    EXPECT_FALSE(streamer.connected());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(manual.pendingCount(), 0u);
}

TEST_F(HueStreamerTest, AWrongKeyDrawsSilenceAndTheHandshakeTimesOut)
{
    ManualClock manual;
    QByteArray otherKey = clientKey;
    // Flips one bit, turning the first byte from 0x00 into 0x01. The identity still matches, so
    // the handshake gets as far as the first encrypted record.
    otherKey[0] = char(otherKey[0] ^ 0x01);
    // The -msg option makes OpenSSL print the protocol messages, which the wait for the logged
    // record below depends on.
    OpenSslDtlsServer openssl(applicationID.toUtf8(), otherKey, {QStringLiteral("-msg")});
    ASSERT_TRUE(openssl.start()) << openssl.errorText().toStdString();
    HueStreamer streamer(manual);

    const Outcome outcome = startConnect(streamer, credentials(), applicationID, openssl.port());
    // Once the server logs our change_cipher_spec (record type 20) it has our last flight; the Finished
    // after it fails to decrypt under the other key, and DTLS drops such a record without a word.
    ASSERT_TRUE(openssl.waitForOutput("<<< Not TLS data or unknown version (version=65277, content_type=20)"))
        << openssl.output().toStdString();
    // Gives the server real time to process the Finished and any reply time to arrive. Manual time
    // stands still meanwhile, so a result at this point could not be a timeout.
    QTest::qWait(200);
    EXPECT_FALSE(outcome->has_value()) << errorText(outcome).toStdString();
    manual.advance(HueStreamer::handshakeLimit);

    EXPECT_EQ(errorText(outcome), timeoutText);
}

TEST_F(HueStreamerTest, StopDuringTheHandshakeCancelsTheConnect)
{
    ASSERT_TRUE(server.listen());
    server.setSilent(true);
    HueStreamer streamer(clock);

    const Outcome outcome = startConnect(streamer, credentials(), applicationID, server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.datagramsReceived() > 0; }, waitMs));
    streamer.stop();

    // Read without waiting: stop() has to finish the pending connect before it returns.
    EXPECT_EQ(errorText(outcome), QStringLiteral("Entertainment connection cancelled."));
    // The server now answers again, and the short wait lets such an answer reach a streamer that
    // has already given up.
    server.setSilent(false);
    QTest::qWait(100);
    EXPECT_FALSE(streamer.connected()) << "a late answer to a stopped connection changes nothing";
}

TEST_F(HueStreamerTest, ASecondConnectCancelsTheFirstAndCompletes)
{
    ASSERT_TRUE(server.listen());
    server.setSilent(true);
    HueStreamer streamer(clock);

    const Outcome first = startConnect(streamer, credentials(), applicationID, server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.datagramsReceived() > 0; }, waitMs));
    // Done just before the second connect, with no turn of the event loop in between, so the first
    // connect can't complete by accident.
    server.setSilent(false);
    const Outcome second = startConnect(streamer, credentials(), applicationID, server.port());

    EXPECT_EQ(errorText(first), QStringLiteral("Entertainment connection cancelled."));
    ASSERT_TRUE(waitFor(second));
    EXPECT_TRUE((*second)->ok()) << errorText(second).toStdString();
    // One completed handshake shows that the cancelled attempt didn't also get through.
    EXPECT_EQ(server.handshakesCompleted(), 1);
}

// A caller that connects again as soon as its connect ends, as a session start that retries would.
QCoro::Task<> connectThenAgain(HueStreamer& streamer, quint16 port, Outcome first, Outcome again)
{
    *first = co_await streamer.connect(credentials(), applicationID, port);
    *again = co_await streamer.connect(credentials(), applicationID, port);
}

TEST_F(HueStreamerTest, ACallerThatConnectsAgainWhenCancelledIsNotLeftWaiting)
{
    ManualClock manual;
    ASSERT_TRUE(server.listen());
    server.setSilent(true);
    HueStreamer streamer(manual);
    // Created here rather than by startConnect(), because a single coroutine fills both results
    // one after the other.
    auto first = std::make_shared<std::optional<Result<void>>>();
    auto again = std::make_shared<std::optional<Result<void>>>();
    connectThenAgain(streamer, server.port(), first, again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.datagramsReceived() > 0; }, waitMs));
    server.setSilent(false);

    // Cancelling the first connect starts the caller's second one, which is now the latest.
    const Outcome outer = startConnect(streamer, credentials(), applicationID, server.port());

    EXPECT_EQ(errorText(first), QStringLiteral("Entertainment connection cancelled."));
    // The order is nested: the outer connect cancels the first, which resumes connectThenAgain(),
    // which calls connect() again while the outer call is still running. The newest call wins, so
    // the outer one must notice that it was replaced and report a cancellation.
    EXPECT_EQ(errorText(outer), QStringLiteral("Entertainment connection cancelled."));
    ASSERT_TRUE(waitFor(again));
    EXPECT_TRUE((*again)->ok()) << errorText(again).toStdString();
    EXPECT_TRUE(streamer.connected());
    // Moves time past the limit of all three connects; a leftover timer from a replaced one would
    // bring down the live stream here.
    manual.advance(HueStreamer::handshakeLimit);
    EXPECT_TRUE(streamer.connected()) << "no handshake limit of a replaced connect is left running";
}

// --- The streamer may be destroyed from its own callbacks ---

QCoro::Task<> connectThenDestroy(std::unique_ptr<HueStreamer>& streamer, quint16 port, Outcome into)
{
    *into = co_await streamer->connect(credentials(), applicationID, port);
    // Runs as part of the resumption that delivered the result, so the streamer must not touch its
    // members after completing a connect. The pointer is held by reference, which lets the test
    // see it become null.
    streamer.reset();
}

TEST_F(HueStreamerTest, ACallerMayDestroyTheStreamerWhenItsConnectEnds)
{
    ManualClock manual;
    ASSERT_TRUE(server.listen());
    // Three endings are tried in turn with a fresh streamer: success, timeout, and cancellation by
    // a newer connect.
    auto connected = std::make_unique<HueStreamer>(manual);
    const Outcome succeeded = std::make_shared<std::optional<Result<void>>>();
    connectThenDestroy(connected, server.port(), succeeded);
    ASSERT_TRUE(waitFor(succeeded));
    EXPECT_TRUE((*succeeded)->ok()) << errorText(succeeded).toStdString();
    EXPECT_EQ(connected, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closedByClient() == 1; }, waitMs))
        << "destroying a running stream says goodbye";

    // Keeps the next two connects pending, so that the clock or a newer connect decides how they
    // end.
    server.setSilent(true);
    auto timedOut = std::make_unique<HueStreamer>(manual);
    const Outcome failed = std::make_shared<std::optional<Result<void>>>();
    connectThenDestroy(timedOut, server.port(), failed);
    // Advanced without first waiting for a datagram, so the limit must already be running when
    // connect() first suspends.
    manual.advance(HueStreamer::handshakeLimit);
    EXPECT_EQ(errorText(failed), timeoutText);
    EXPECT_EQ(timedOut, nullptr);

    auto replaced = std::make_unique<HueStreamer>(manual);
    const Outcome cancelled = std::make_shared<std::optional<Result<void>>>();
    connectThenDestroy(replaced, server.port(), cancelled);
    // The call through this pointer destroys its own streamer: cancelling the first connect
    // resumes connectThenDestroy(), which resets `replaced`. The outer connect must still deliver
    // its cancellation without using the dead object, and `raw` dangles afterwards.
    HueStreamer* const raw = replaced.get();
    const Outcome outer = startConnect(*raw, credentials(), applicationID, server.port());
    EXPECT_EQ(errorText(cancelled), QStringLiteral("Entertainment connection cancelled."));
    EXPECT_EQ(errorText(outer), QStringLiteral("Entertainment connection cancelled."));
    EXPECT_EQ(replaced, nullptr);
}

TEST_F(HueStreamerTest, DestroyingTheStreamerDuringTheHandshakeCancelsTheConnect)
{
    ManualClock manual;
    ASSERT_TRUE(server.listen());
    server.setSilent(true);
    auto streamer = std::make_unique<HueStreamer>(manual);
    const Outcome outcome = startConnect(*streamer, credentials(), applicationID, server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.datagramsReceived() > 0; }, waitMs));

    streamer.reset();

    EXPECT_EQ(errorText(outcome), QStringLiteral("Entertainment connection cancelled."));
    // A timer left behind would later call into a streamer that no longer exists.
    EXPECT_EQ(manual.pendingCount(), 0u);
}

TEST_F(HueStreamerTest, OnFailureMayDestroyTheStreamer)
{
    ASSERT_TRUE(server.listen());
    auto streamer = std::make_unique<HueStreamer>(clock);
    connectTo(*streamer, server.port());
    // connectTo() records the failure first.
    QObject::connect(streamer.get(), &HueStreamer::failed, [&] { streamer.reset(); });

    // Qt calls slots in the order they were connected, so the text is stored before the second
    // slot destroys the streamer in the middle of the signal's emission.
    server.closeSessions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, waitMs));

    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(streamer, nullptr);
}

// --- A stream that breaks is reported once ---

// A sender forging the Bridge's address and port floods the stream with junk records: the event loop
// keeps turning, so the 25 Hz sends go on.
TEST_F(HueStreamerTest, AFloodOfJunkDatagramsDoesNotHoldTheSends)
{
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);
    connectTo(streamer, server.port());
    server.startFlood(20.0);
    // Waits until the flood is well under way, so the sends that follow really compete with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.floodSent() > 1000; }, waitMs));
    ASSERT_TRUE(server.flooding());

    const Channels channels{{1, RGB::warm}};
    QTimer frames;
    // 40 ms between frames is 25 per second, so the 25 frames awaited below take about one second.
    frames.setInterval(40);
    QObject::connect(&frames, &QTimer::timeout, [&] { streamer.send(areaID, channels); });
    frames.start();
    const bool kept = QTest::qWaitFor([&] { return streamer.sentFrames() >= 25; }, waitMs);
    // Read before the flood is stopped; otherwise it could not show whether the frames went out
    // during the flood.
    const bool floodStillRunning = server.flooding();
    frames.stop();
    server.stopFlood();

    EXPECT_TRUE(kept) << streamer.sentFrames() << " frames sent";
    EXPECT_TRUE(floodStillRunning) << "the frames went out only once the flood was over";
    EXPECT_TRUE(streamer.connected());
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
}

TEST_F(HueStreamerTest, APeerCloseEndsTheStreamOnce)
{
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);
    connectTo(streamer, server.port());
    const Channels channels{{1, RGB::warm}};
    streamer.send(areaID, channels);

    server.closeSessions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, waitMs));
    server.processPending();
    // Taken after draining the socket, so a later increase can only come from what the streamer
    // sends after the break.
    const int received = server.datagramsReceived();
    streamer.send(areaID, channels);
    // Leaves time for a second failure report or a stray datagram to appear before the counts are
    // checked.
    QTest::qWait(100);

    ASSERT_EQ(failures.size(), 1) << failures.join(u'|').toStdString();
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("The light stream stopped: "))) << failures[0].toStdString();
    EXPECT_FALSE(streamer.connected());
    EXPECT_EQ(server.datagramsReceived(), received) << "a broken stream sends nothing";
    EXPECT_EQ(streamer.sentFrames(), 1);
}

TEST_F(HueStreamerTest, ABridgePortThatClosesEndsTheStreamOnce)
{
    ASSERT_TRUE(server.listen());
    HueStreamer streamer(clock);
    connectTo(streamer, server.port());
    const Channels channels{{1, RGB::warm}};

    server.close();
    streamer.send(areaID, channels); // draws a "port unreachable"
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, waitMs));
    // Remembered instead of compared with a fixed number, because what matters is that the next
    // send doesn't raise it.
    const std::int64_t sent = streamer.sentFrames();
    streamer.send(areaID, channels);
    QTest::qWait(100);

    ASSERT_EQ(failures.size(), 1) << failures.join(u'|').toStdString();
    // The prefix differs from that of a close by the peer: here the socket reports the error,
    // there the DTLS session ended.
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Entertainment connection failed: ")))
        << failures[0].toStdString();
    EXPECT_FALSE(streamer.connected());
    EXPECT_EQ(streamer.sentFrames(), sent);
}

} // namespace
