// The request core against the loopback Bridge: what goes out, how each status and body comes back,
// and how a request ends when the Bridge is slow, silent, cut off or gone.
#include "HueAPITestSupport.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>

namespace {

using Answer = FakeHueBridge::Answer;

const QString lampPath = QStringLiteral("/clip/v2/resource/light/1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6");

// One reply of the Bridge to a fixed GET, and either its delivery or the exact text the user sees.
struct StatusCase {
    std::string name;
    Answer answer;
    std::optional<std::string> failure; // absent: delivered
};

void PrintTo(const StatusCase& row, std::ostream* out)
{
    *out << row.name;
}

class StatusMapping : public HueAPIBridgeTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusMapping, TurnsEveryReplyIntoItsResultOrText)
{
    const StatusCase& row = GetParam();
    bridge->route("GET", "/auth/v1", row.answer);
    auto api = client();
    ASSERT_TRUE(api);
    const auto reply = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(reply);
    // Only the one request: a redirect is handed back, never followed (the fake would fail loudly).
    EXPECT_EQ(bridge->requests().size(), 1);
    if (!row.failure) {
        ASSERT_TRUE(reply->ok()) << text(reply->error());
        // A delivered reply keeps its status and its bytes as they were sent. A 204 with no body
        // is a success too, so callers that need content have to check for it themselves.
        EXPECT_EQ(reply->value().status, row.answer.status);
        EXPECT_EQ(reply->value().body, row.answer.body);
        return;
    }
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(text(reply->error()), *row.failure);
}

// The target is another port than the fake's, so following it would leave the test Bridge. The
// body is a parameter because an error list in a redirect is still read.
Answer redirect(const QByteArray& body)
{
    return Answer::json(body, 302).withHeader("Location", "https://127.0.0.1:1/elsewhere");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StatusMapping,
    ::testing::Values(
        StatusCase{"OkWithBody", Answer::json(R"({"data":[]})"), {}},
        StatusCase{"NoContentWithoutBody", Answer::json("", 204), {}},
        StatusCase{"RedirectIsNotFollowed", redirect(""), "The Hue Bridge returned HTTP 302."},
        StatusCase{"RedirectWithErrors", redirect(R"({"errors":[{"description":"moved"}]})"),
                   "The Hue Bridge said: moved"},
        StatusCase{"ForbiddenWhateverTheBody", Answer::json(R"({"errors":[{"description":"unauthorized user"}]})", 403),
                   "Hue authorization expired. Pair with the Bridge again."},
        StatusCase{"TwoErrorsJoined", Answer::json(R"({"errors":[{"description":"a"},{"description":"b"}]})", 500),
                   "The Hue Bridge said: a \u00B7 b"},
        StatusCase{"OneError", Answer::json(R"({"data":[],"errors":[{"description":"busy"}]})", 503),
                   "The Hue Bridge said: busy"},
        StatusCase{"ControlAndDirectionCharactersInAnErrorAreBlanked",
                   Answer::json(R"({"errors":[{"description":"bu\u001b[2Jsy\n\u202eok"}]})", 503),
                   "The Hue Bridge said: bu [2Jsy  ok"},
        StatusCase{"EmptyErrorList", Answer::json(R"({"errors":[]})", 500), "The Hue Bridge returned HTTP 500."},
        StatusCase{"BlankDescriptions", Answer::json(R"({"errors":[{"description":" "}]})", 500),
                   "The Hue Bridge returned HTTP 500."},
        StatusCase{"ErrorWithoutDescription", Answer::json(R"({"errors":[{"description":"a"},{"type":7}]})", 500),
                   "The Hue Bridge returned HTTP 500."},
        StatusCase{"EmptyObject", Answer::json("{}", 500), "The Hue Bridge returned HTTP 500."},
        StatusCase{"ErrorsThatAreNoList", Answer::json(R"({"errors":"bad"})", 400),
                   "The Hue Bridge returned HTTP 400."},
        StatusCase{"BodyThatIsNoJSON", Answer::json("<html>Not Found</html>", 404),
                   "The Hue Bridge returned HTTP 404."}),
    [](const auto& info) { return info.param.name; });

// Three requests go out one after the other, each awaited before the next, so their places in the
// recorded list are fixed: without key, with key, update.
TEST_F(HueAPIBridgeTest, EveryRequestSaysJSONAndOnlyAuthenticatedOnesCarryTheKey)
{
    bridge->routeTypicalBridge();
    bridge->route("PUT", lampPath.toUtf8(), Answer::json(R"({"data":[],"errors":[]})"));
    auto api = client();
    ASSERT_TRUE(api);
    // Only completion is asserted for these two, since the test is about what was sent and not
    // about the replies.
    ASSERT_TRUE(awaitTask(api->response("/auth/v1", "GET", std::nullopt, false)));
    ASSERT_TRUE(awaitTask(api->response("/auth/v1", "GET", std::nullopt, true)));
    const auto updated = awaitTask(api->update(lampPath, QJsonObject{{"on", QJsonObject{{"on", false}}}}));
    ASSERT_TRUE(updated && updated->ok()) << text(updated->error());

    const auto requests = bridge->requests();
    ASSERT_EQ(requests.size(), 3);
    for (const auto& request : requests)
        EXPECT_EQ(request.header("content-type"), "application/json") << request.path.toStdString();
    // The client does hold a key here, so its absence shows that the key is left out on request
    // and not for want of one.
    EXPECT_FALSE(requests[0].headers.contains("hue-application-key"));
    EXPECT_EQ(requests[1].header("hue-application-key"), FakeHueBridge::applicationKey);
    EXPECT_EQ(requests[2].method, "PUT");
    EXPECT_EQ(requests[2].header("hue-application-key"), FakeHueBridge::applicationKey);
    EXPECT_EQ(requests[2].body, R"({"on":{"on":false}})");
}

// The application key must never pass a proxy, even one the application set for everything else.
TEST_F(HueAPIBridgeTest, IgnoresAnApplicationProxy)
{
    bridge->routeTypicalBridge();
    // This server only listens and never speaks HTTP. A connection waiting on it would be enough
    // to show that the client had turned to the proxy.
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
    const QNetworkProxy previous = QNetworkProxy::applicationProxy();
    // The proxy is set before the client is made, so the client can't have escaped it merely by
    // being older.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.serverPort()));
    auto api = client();
    ASSERT_TRUE(api);
    const auto reply = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    // The application proxy is shared by the whole process, so the earlier one is put back before
    // the reply is judged.
    QNetworkProxy::setApplicationProxy(previous);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok()) << text(reply->error());
    EXPECT_FALSE(proxy.hasPendingConnections());
}

// One reply to a PUT and the failure expected from it, if any.
struct UpdateCase {
    std::string name;
    Answer answer;
    // An empty text leaves the wording open and checks only the kind, which suits failures whose
    // text comes from elsewhere.
    std::optional<std::string> failure; // absent: success
    // A refusal the Bridge explains itself is a message. The rows whose body can't be read as an
    // update result ask for platform, the kind a refused connection also gets.
    AppError::Kind kind = AppError::Kind::message;
};

void PrintTo(const UpdateCase& row, std::ostream* out)
{
    *out << row.name;
}

class UpdateReply : public HueAPIBridgeTest, public ::testing::WithParamInterface<UpdateCase> {};

// The rows all have a 2xx status, so the outcome is decided by the body alone.
TEST_P(UpdateReply, SucceedsOnlyOnAnEmptyErrorList)
{
    bridge->route("PUT", lampPath.toUtf8(), GetParam().answer);
    auto api = client();
    ASSERT_TRUE(api);
    const auto updated = awaitTask(api->update(lampPath, QJsonObject{{"on", QJsonObject{{"on", true}}}}));
    ASSERT_TRUE(updated);
    if (!GetParam().failure) {
        EXPECT_TRUE(updated->ok()) << text(updated->error());
        return;
    }
    ASSERT_FALSE(updated->ok());
    EXPECT_EQ(updated->error().kind(), GetParam().kind);
    if (!GetParam().failure->empty()) {
        EXPECT_EQ(text(updated->error()), *GetParam().failure);
    }
}

// A 200 can still carry a refusal, and its descriptions are joined without the "The Hue Bridge
// said:" lead that failed statuses get. A missing "errors" member isn't taken for an empty one.
// For the same reason a 204, which response() delivers as a success, is a failure here: nothing
// confirms the change.
INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateReply,
    ::testing::Values(
        UpdateCase{"EmptyErrorList", Answer::json(R"({"data":[{"rid":"x","rtype":"light"}],"errors":[]})"), {}},
        UpdateCase{"ErrorsWithoutPrefix",
                   Answer::json(R"({"data":[],"errors":[{"description":"device unreachable"},{"description":"b"}]})"),
                   "device unreachable \u00B7 b"},
        UpdateCase{"DataWithoutErrors", Answer::json(R"({"data":[]})"), "", AppError::Kind::platform},
        UpdateCase{"NoContent", Answer::json("", 204), "", AppError::Kind::platform},
        UpdateCase{"NotJSON", Answer::json("ok"), "", AppError::Kind::platform}),
    [](const auto& info) { return info.param.name; });

// Only a 404 means the lamp is gone; every other answer is what update() makes of it.
TEST_F(HueAPIBridgeTest, UpdateIfFoundTellsAMissingResourceFromAFailure)
{
    const QJsonObject body{{"on", QJsonObject{{"on", true}}}};
    // The outcome has three ends: done, not found, or absent for a failure, which the caller gets
    // as an error and not as a value.
    struct Row {
        const char* name;
        Answer answer;
        std::optional<HueAPI::Updated> outcome; // absent: a failure
    };
    // The status decides before the body does: a 404 means not found both with an error list and
    // with no body at all. A 410 is not treated alike, and an error list under a 200 stays a
    // failure.
    const Row rows[] = {
        {"NotFound", Answer::json(R"({"data":[],"errors":[{"description":"Not Found"}]})", 404),
         HueAPI::Updated::notFound},
        {"NotFoundWithoutABody", Answer::json("", 404), HueAPI::Updated::notFound},
        {"Done", Answer::json(R"({"data":[],"errors":[]})"), HueAPI::Updated::done},
        {"RefusedWith200", Answer::json(R"({"data":[],"errors":[{"description":"device unreachable"}]})"), {}},
        {"Unavailable", Answer::json(R"({"errors":[{"description":"busy"}]})", 503), {}},
        {"Gone410", Answer::json("", 410), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The test relies on a new route for the same path taking over from the one of the turn
        // before.
        bridge->route("PUT", lampPath.toUtf8(), row.answer);
        auto api = client();
        ASSERT_TRUE(api);
        const auto updated = awaitTask(api->updateIfFound(lampPath, body));
        ASSERT_TRUE(updated);
        if (row.outcome) {
            ASSERT_TRUE(updated->ok()) << text(updated->error());
            EXPECT_EQ(updated->value(), *row.outcome);
        } else {
            EXPECT_FALSE(updated->ok());
        }
    }
    // update() itself still fails on a 404.
    bridge->route("PUT", lampPath.toUtf8(), Answer::json("", 404));
    // The split between missing and failed belongs to updateIfFound() alone. Callers of the plain
    // update() get the same 404 as an ordinary error with the status in its text.
    auto api = client();
    ASSERT_TRUE(api);
    const auto plain = awaitTask(api->update(lampPath, body));
    ASSERT_TRUE(plain);
    ASSERT_FALSE(plain->ok());
    EXPECT_EQ(text(plain->error()), "The Hue Bridge returned HTTP 404.");
}

// The caller gives only the area's id; the resource path and the action are put together by
// setStreaming(), and start and stop differ in nothing but the body.
TEST_F(HueAPIBridgeTest, SetStreamingStartsAndStopsTheArea)
{
    const QByteArray area = "/clip/v2/resource/entertainment_configuration/1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6";
    bridge->route("PUT", area, Answer::json(R"({"data":[],"errors":[]})"));
    auto api = client();
    ASSERT_TRUE(api);
    const auto started = awaitTask(api->setStreaming("1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6", true));
    const auto stopped = awaitTask(api->setStreaming("1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6", false));
    ASSERT_TRUE(started && started->ok() && stopped && stopped->ok());
    ASSERT_EQ(bridge->requests().size(), 2);
    EXPECT_EQ(bridge->requests()[0].body, R"({"action":"start"})");
    EXPECT_EQ(bridge->requests()[1].body, R"({"action":"stop"})");
}

// Time limits run on the manual clock; the real loopback server only has to receive the request.
class HueAPITimeTest : public HueAPIBridgeTest {
protected:
    // Starts `task`, waits until the Bridge has the request, and checks it is still running.
    template <typename T> void startAndReachTheBridge(QCoro::Task<T>& task)
    {
        // The wait runs the event loop in real time, for up to 20 s, because the sockets are real.
        // The manual clock stands still meanwhile, so a slow machine can't trigger one of the
        // client's time limits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge->requests().isEmpty(); }, 20000));
        // Whatever is already queued gets its turn first, so a request that has in fact ended
        // can't pass as still running.
        QCoreApplication::processEvents();
        ASSERT_FALSE(task.isReady());
    }
};

// The reply never starts, so nothing restarts the silence limit and it runs out before the longer
// exchange limit.
TEST_F(HueAPITimeTest, ASilentBridgeTimesOutAfterEightSeconds)
{
    bridge->route("GET", "/auth/v1", Answer::silence());
    auto api = client();
    ASSERT_TRUE(api);
    auto task = api->response("/auth/v1", "GET", std::nullopt, true);
    startAndReachTheBridge(task);

    // With a limit of 8 s this stops at 7.9 s, and the next step adds the missing 0.1 s. Testing
    // both sides catches a limit that is too short as well as one that is too long.
    clock.advance(HueAPI::idleTimeout - 0.1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(0.1);
    const auto reply = awaitTask(std::move(task));
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(text(reply->error()), "The request timed out.");
    // The code matters beside the text: it is how a caller tells a time-out from a cancel.
    EXPECT_EQ(reply->error().code(), QNetworkReply::TimeoutError);
}

// A reply that keeps arriving resets the silence limit, but the whole exchange still ends at 12 s.
TEST_F(HueAPITimeTest, ProgressDoesNotOutlastTheExchangeLimit)
{
    // The answer promises 100 bytes but sends only the start of a JSON object, so it can never be
    // complete. It is held back so that the test chooses the moment on the manual clock when the
    // first bytes arrive.
    bridge->route("GET", "/auth/v1", Answer::stall(R"({"data":)", 100).heldBack());
    auto api = client();
    ASSERT_TRUE(api);
    auto task = api->response("/auth/v1", "GET", std::nullopt, true);
    startAndReachTheBridge(task);

    // The 5 s pass while the Bridge is still silent, which is within the silence limit of 8 s.
    clock.advance(5);
    bridge->releaseHeld();
    // The reply's first bytes restart the silence limit at 5 s, so the exchange limit comes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.nextDeadline() == HueAPI::exchangeTimeout - 5; }, 20000));
    // Before the bytes arrive the nearest deadline is 8 - 5 = 3 s away. Once they do, silence is
    // allowed for another 8 s and the exchange has 12 - 5 = 7 s left, and that 7 is what the wait
    // above looks for. Advancing at once would end the request at the old silence limit. This step
    // reaches 11.9 s in total.
    clock.advance(HueAPI::exchangeTimeout - 5 - 0.1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    // Now the full 12 s have passed. The restarted silence limit would run until 13 s, so only the
    // exchange limit can have ended the request.
    clock.advance(0.1);
    const auto reply = awaitTask(std::move(task));
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error().code(), QNetworkReply::TimeoutError);
}

// The caller's cancel, a time-out and a refusal all end a reply as "Operation canceled" inside Qt;
// each request reports its own reason.
TEST_F(HueAPITimeTest, ACancelIsReportedAsACancelNotATimeOut)
{
    bridge->route("GET", "/auth/v1", Answer::silence());
    auto api = client();
    ASSERT_TRUE(api);
    CancelToken cancel;
    auto task = api->response("/auth/v1", "GET", std::nullopt, true, cancel);
    startAndReachTheBridge(task);
    // The clock hasn't moved in this test, so no time limit can have run out and the cancel is the
    // only possible cause.
    cancel.cancel();
    const auto reply = awaitTask(std::move(task));
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error().code(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(text(reply->error()), "The request was cancelled.");
    // A request that ends early has to take both of its limits off the clock. One left behind
    // would fire later for a request that is gone.
    EXPECT_EQ(clock.pendingCount(), 0u) << "the request's timers outlived it";

    // A token cancelled beforehand sends nothing at all.
    const auto early = awaitTask(api->inventory(cancel));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->error().code(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(bridge->requests().size(), 1);
}

// The tasks outlive the client here. Each has to finish with a cancel, as a caller awaiting one
// would otherwise hang.
TEST_F(HueAPITimeTest, DroppingTheClientCancelsWhatIsInFlight)
{
    bridge->route("GET", "/auth/v1", Answer::silence());
    bridge->route("GET", "/clip/v2/resource", Answer::silence());
    auto api = client();
    ASSERT_TRUE(api);
    auto first = api->response("/auth/v1", "GET", std::nullopt, true);
    auto second = api->inventory();
    // Both requests have to reach the Bridge before the client goes, or the test would cover
    // requests that were never sent. They run side by side, neither waiting for the other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->requests().size() == 2; }, 20000));
    api.reset();
    const auto firstReply = awaitTask(std::move(first));
    const auto secondReply = awaitTask(std::move(second));
    ASSERT_TRUE(firstReply && secondReply);
    EXPECT_EQ(firstReply->error().code(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(secondReply->error().code(), QNetworkReply::OperationCanceledError);
    // A minute is well past both the silence and the exchange limit, so a timer still registered
    // would run now.
    clock.advance(60); // timers of the dropped requests must not fire into freed state
}

TEST_F(HueAPIBridgeTest, ARefusedPortIsATransportFailure)
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the server again leaves a number on which
    // nothing listens, so the connection is refused at once and no time limit comes into play.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // The client is made directly because it needs this dead port in place of the fake Bridge's.
    // It is paired, since an unpaired inventory() would fail before it ever connected.
    auto made =
        HueAPI::create(clock, QStringLiteral("127.0.0.1"), pairing(), std::nullopt, port, QList{certificates->root});
    ASSERT_TRUE(made);
    const auto reply = awaitTask(made.value()->inventory());
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error().kind(), AppError::Kind::platform);
    EXPECT_EQ(reply->error().code(), QNetworkReply::ConnectionRefusedError) << text(reply->error());
}

// A reply that has to fail, with the expected transport code or the expected text; each row below
// sets one of the two, and the test checks what is set.
struct BrokenReplyCase {
    std::string name;
    Answer answer;
    std::optional<int> code;            // a transport failure with this code
    std::optional<std::string> failure; // or a failure with this text
};

void PrintTo(const BrokenReplyCase& row, std::ostream* out)
{
    *out << row.name;
}

class BrokenReply : public HueAPIBridgeTest, public ::testing::WithParamInterface<BrokenReplyCase> {};

// A reply that is cut off or too large fails; it is never delivered as a success.
TEST_P(BrokenReply, Fails)
{
    // The status line, where there is one, doesn't help these replies: a body under a good status
    // still has to arrive whole, within the cap and in a readable encoding.
    bridge->route("GET", "/auth/v1", GetParam().answer);
    auto api = client();
    ASSERT_TRUE(api);
    const auto reply = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(reply);
    // The size in the message shows how much of a broken body was passed on as if it were
    // complete.
    ASSERT_FALSE(reply->ok()) << "delivered " << reply->value().body.size() << " bytes";
    if (GetParam().code) {
        EXPECT_EQ(reply->error().code(), *GetParam().code) << text(reply->error());
    }
    if (GetParam().failure) {
        EXPECT_EQ(text(reply->error()), *GetParam().failure);
    }
}

const std::string tooLarge = "The Hue Bridge sent a reply too large to read.";

// The cap is reached in three ways. A length announced as one byte over is refused although only
// "{" arrives, a body that really has that size is refused, and so is one without a length that
// ends when the connection closes, where only counting the received bytes helps. "BodyCutShort" is
// the opposite case: 400 bytes are promised and the connection ends early. The gzip row covers a
// Bridge that compresses although the request asked for a plain reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenReply,
    ::testing::Values(
        BrokenReplyCase{
            "BodyCutShort", Answer::cutShort(R"({"data":[)", 400), QNetworkReply::RemoteHostClosedError, {}},
        BrokenReplyCase{"HangUpWithoutAnswer", Answer::hangUp(), QNetworkReply::RemoteHostClosedError, {}},
        BrokenReplyCase{"ClaimsMoreThanTheCap", Answer::stall("{", HueAPI::maximumReplySize + 1), {}, tooLarge},
        BrokenReplyCase{
            "SendsMoreThanTheCap", Answer::json(QByteArray(HueAPI::maximumReplySize + 1, ' ')), {}, tooLarge},
        BrokenReplyCase{"StreamsPastTheCapWithoutALength",
                        Answer::untilClose(QByteArray(HueAPI::maximumReplySize + 1, ' ')),
                        {},
                        tooLarge},
        BrokenReplyCase{"GzipBodyThatDoesNotDecode",
                        Answer::json("this is not gzip data").withHeader("Content-Encoding", "gzip"),
                        {},
                        "The Hue Bridge's reply couldn't be read: it came in an encoding that wasn't asked for."}),
    [](const auto& info) { return info.param.name; });

// Qt offers compressed encodings unless told otherwise, and would inflate a reply past the size cap.
TEST_F(HueAPIBridgeTest, AsksForThePlainReply)
{
    bridge->route("GET", "/auth/v1", Answer::json("{}"));
    auto api = client();
    ASSERT_TRUE(api);
    const auto reply = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok()) << text(reply->error());
    ASSERT_EQ(bridge->requests().size(), 1);
    EXPECT_EQ(bridge->requests().first().header("accept-encoding"), "identity");
}

// Together with the rows that go one byte over, this fixes the cap as inclusive: a body of exactly
// maximumReplySize passes.
TEST_F(HueAPIBridgeTest, AReplyAtTheCapIsRead)
{
    QByteArray body = R"({"data":[]})";
    // The JSON takes 11 bytes and spaces fill the rest. Trailing blanks are allowed in JSON, so
    // the body stays well formed at its full size.
    body += QByteArray(HueAPI::maximumReplySize - body.size(), ' ');
    bridge->route("GET", "/auth/v1", Answer::json(body));
    auto api = client();
    ASSERT_TRUE(api);
    const auto reply = awaitTask(api->response("/auth/v1", "GET", std::nullopt, true));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok()) << text(reply->error());
    // The size is compared as well, because a reply trimmed or cut at the cap could still look
    // like a success.
    EXPECT_EQ(reply->value().body.size(), HueAPI::maximumReplySize);
}

} // namespace
