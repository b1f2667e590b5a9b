#pragma once

#include "support/TestCertificates.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslServer>
#include <QString>

#include <functional>
#include <optional>

class QSslSocket;

// A Hue Bridge on loopback: an HTTPS server on 127.0.0.1 with a port of its own, speaking HTTP/1.1
// (keep-alive, one request after another per connection) with the certificate it is given. It answers
// the routes a test gives it and records every request it receives, so a test can show what reached
// the Bridge and, as important, what never did.
//
//   auto certificates = TestCertificates::make();
//   FakeHueBridge bridge(certificates->bridge);
//   bridge.route("GET", "/clip/v2/resource", FakeHueBridge::Answer::fixture("resource.json"));
//   bridge.route("PUT", "/clip/v2/resource/light/*", FakeHueBridge::Answer::json(R"({"data":[],"errors":[]})"));
//   bridge.route("POST", "/api", {FakeHueBridge::Answer::fixture("pair-link-button.json"),
//                                 FakeHueBridge::Answer::fixture("pair-success.json")});
//   ... run the client against 127.0.0.1:bridge.port() trusting certificates->root ...
//   EXPECT_EQ(bridge.requests().size(), 1);
//
// A request for a route that was not given fails the running test (ADD_FAILURE) and is answered 404,
// so a test cannot pass while its client asks for something nobody expected. Answers can be slow
// (after(ms) in real time, or heldBack() until the test releases them), silent (the request is never
// answered), cut short, stalled part-way, or a hang-up.
// Everything runs on the thread that made the fake (the main thread in tests); pump the event loop
// (QTest::qWaitFor, awaitTask) while a client talks to it.
class FakeHueBridge : public QObject {
    Q_OBJECT
public:
    // One request as it arrived.
    struct Request {
        QByteArray method;
        QByteArray path;                       // the request target as sent, query included
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        int connection = 0; // which connection carried it, counting from 1

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    // What the Bridge does with a request.
    struct Answer {
        enum class Kind {
            reply,      // status, headers and body
            silence,    // never answers; the connection stays open
            hangUp,     // closes the connection without a word
            cutShort,   // sends the headers and `body`, claims `claimedLength` bytes, then closes
            stall,      // like cutShort, but then stays silent with the connection open
            untilClose, // sends the headers without Content-Length and `body`, then closes
        };
        Kind kind = Kind::reply;
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Type and Content-Length
        QByteArray body;
        qint64 claimedLength = -1; // cutShort and stall: the Content-Length sent
        int delayMs = 0;           // real time before the answer starts
        bool held = false;         // waits for releaseHeld() before it starts

        static Answer json(const QByteArray& body, int status = 200);
        // A file of tests/support/fixtures/hue; a missing file fails the test.
        static Answer fixture(const QString& name, int status = 200);
        static Answer silence();
        static Answer hangUp();
        static Answer cutShort(const QByteArray& body, qint64 claimedLength);
        static Answer stall(const QByteArray& body, qint64 claimedLength);
        static Answer untilClose(const QByteArray& body);

        Answer& withHeader(const QByteArray& name, const QByteArray& value);
        Answer& after(int milliseconds);
        // Keeps the answer back until the test calls releaseHeld(): a slow Bridge on the test's cue.
        Answer& heldBack();
    };

    // Keys the typical routes hand out, so tests can check what a client later sends.
    static constexpr const char* applicationKey = "fake-application-key-0123456789abcdefABCD";
    static constexpr const char* clientKey = "0123456789ABCDEF0123456789ABCDEF";
    static constexpr const char* applicationID = "8c3a5b6e-1f2d-4e7a-9b0c-5d6e7f809a1b";

    // Listens at once on 127.0.0.1, port 0 (see port()); a failure to listen fails the test.
    explicit FakeHueBridge(const TestCertificates::Identity& identity, QObject* parent = nullptr);
    ~FakeHueBridge() override;

    quint16 port() const;

    // The certificate for connections made from now on (as when another Bridge takes the address).
    void setIdentity(const TestCertificates::Identity& identity);

    // Answers `method` `path` (exact, or a prefix when the path ends in "*"). A later route for the same
    // method and path replaces the earlier one. With several answers each request takes the next and
    // the last one repeats.
    void route(const QByteArray& method, const QByteArray& path, const Answer& answer);
    void route(const QByteArray& method, const QByteArray& path, const QList<Answer>& answers);
    // Answers with what `respond` makes of each request: a Bridge whose state the requests change.
    using Responder = std::function<Answer(const Request&)>;
    void route(const QByteArray& method, const QByteArray& path, Responder respond);
    // Routes of a paired Bridge: "POST" "/api" pairs (applicationKey, clientKey), "GET" "/auth/v1"
    // names applicationID, "GET" "/clip/v2/resource" serves the fixture "resource.json".
    void routeTypicalBridge();

    // Every request received so far, in order.
    const QList<Request>& requests() const { return m_requests; }
    // Requests for one method and path.
    QList<Request> requests(const QByteArray& method, const QByteArray& path) const;
    // TCP connections accepted, and of those the ones whose TLS handshake completed.
    int connectionCount() const { return m_connections; }
    int handshakeCount() const { return m_handshakes; }
    // Connections still open. Once a client has closed its end, everything it sent has been read.
    int openConnectionCount() const;
    // Bytes of request data received on every connection, whole requests or not: a refused client
    // must send none.
    qint64 bytesReceived() const { return m_bytesReceived; }

    // Answers held back so far and not yet released.
    int heldCount() const { return int(m_held.size()); }
    // Sends every held answer now.
    void releaseHeld();

    // Closes every open connection (clients must connect again).
    void dropConnections();

signals:
    void requestReceived(const FakeHueBridge::Request& request);

private:
    struct Route {
        QByteArray method;
        QByteArray path;
        QList<Answer> answers;
        int used = 0;
        Responder respond;
    };
    struct Connection;

    void accept(QSslSocket* socket, int number);
    void readRequests(Connection& connection);
    void answer(Connection& connection, const Request& request);
    std::optional<Answer> answerFor(const Request& request);

    QSslServer m_server;
    QList<Route> m_routes;
    QList<Request> m_requests;
    QList<Connection*> m_open;
    QList<std::function<void()>> m_held;
    int m_connections = 0;
    int m_handshakes = 0;
    qint64 m_bytesReceived = 0;
};
