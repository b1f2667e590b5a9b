/*
 * Runs a scripted HTTPS server whose requests pass through accept(), readRequests() and answer().
 * Each socket gets a Connection record with its own buffer, from which whole requests are cut,
 * recorded, signalled and matched against the routes. The record's busy flag keeps answers in
 * request order: parsing stops while an answer is outstanding and resumes once a complete reply
 * has been written. Late answers are closures, kept in m_held or by a timer, and they check that
 * the socket and the record still exist before using them.
 */
#include "support/FakeHueBridge.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

struct FakeHueBridge::Connection {
    // Becomes null when the socket is deleted, while the record itself stays in m_open until
    // dropConnections().
    QPointer<QSslSocket> socket;
    int number = 0;
    QByteArray buffer;
    bool busy = false; // an answer is pending: later requests wait, as on a real HTTP/1.1 connection
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The status line and headers; `length` is the Content-Length claimed, none when it is negative.
QByteArray head(const FakeHueBridge::Answer& answer, qint64 length)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    out += "Content-Type: application/json\r\n";
    // A negative length means the end of the body is marked by closing the connection, so the
    // client is told to expect that. A 204 has no body and gets no length either.
    if (length < 0)
        out += "Connection: close\r\n";
    else if (answer.status != 204 && answer.status != 304)
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    return out;
}

} // namespace

FakeHueBridge::Answer FakeHueBridge::Answer::json(const QByteArray& body, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

FakeHueBridge::Answer FakeHueBridge::Answer::fixture(const QString& name, int status)
{
    QFile file(QStringLiteral(GLOWMILL_HUE_FIXTURES "/") + name);
    // ADD_FAILURE() does not leave the function: the client still gets an answer with the given
    // status and an empty body, so the test runs on to its end.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "FakeHueBridge: no fixture " << name.toStdString();
    return json(file.readAll(), status);
}

FakeHueBridge::Answer FakeHueBridge::Answer::silence()
{
    Answer answer;
    answer.kind = Kind::silence;
    return answer;
}

FakeHueBridge::Answer FakeHueBridge::Answer::hangUp()
{
    Answer answer;
    answer.kind = Kind::hangUp;
    return answer;
}

FakeHueBridge::Answer FakeHueBridge::Answer::cutShort(const QByteArray& body, qint64 claimedLength)
{
    Answer answer = json(body);
    answer.kind = Kind::cutShort;
    answer.claimedLength = claimedLength;
    return answer;
}

FakeHueBridge::Answer FakeHueBridge::Answer::stall(const QByteArray& body, qint64 claimedLength)
{
    // Differs from cutShort() just in what follows the body: stall("{}", 100) sends 2 bytes,
    // claims 100 and leaves the client waiting for the other 98.
    Answer answer = cutShort(body, claimedLength);
    answer.kind = Kind::stall;
    return answer;
}

FakeHueBridge::Answer FakeHueBridge::Answer::untilClose(const QByteArray& body)
{
    Answer answer = json(body);
    answer.kind = Kind::untilClose;
    return answer;
}

FakeHueBridge::Answer& FakeHueBridge::Answer::withHeader(const QByteArray& name, const QByteArray& value)
{
    // Returns the same object by reference so that calls can be chained; on a temporary, the
    // result has to be used or copied within the same full expression.
    headers.append({name, value});
    return *this;
}

FakeHueBridge::Answer& FakeHueBridge::Answer::after(int milliseconds)
{
    delayMs = milliseconds;
    return *this;
}

FakeHueBridge::Answer& FakeHueBridge::Answer::heldBack()
{
    held = true;
    return *this;
}

void FakeHueBridge::releaseHeld()
{
    // The list is emptied before anything is sent, because a sent answer can make readRequests()
    // parse the next buffered request, whose answer may be held too. That one lands in the fresh
    // m_held and waits for the next release.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto& send : held)
        send();
}

FakeHueBridge::FakeHueBridge(const TestCertificates::Identity& identity, QObject* parent) : QObject(parent)
{
    setIdentity(identity);
    // Counted when the handshake starts, so a client that then refuses the certificate raises
    // connectionCount() but not handshakeCount().
    connect(&m_server, &QSslServer::startedEncryptionHandshake, this,
            [this](QSslSocket* socket) { accept(socket, ++m_connections); });
    // Handshake failures are the client's business (a refused peer); the server only forgets them.
    connect(&m_server, &QSslServer::errorOccurred, this,
            [](QSslSocket* socket, QAbstractSocket::SocketError) { socket->deleteLater(); });
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // Emptying the queue matters: QTcpServer stops accepting once maxPendingConnections are
        // waiting.
        while (m_server.hasPendingConnections())
            m_server.nextPendingConnection(); // owned by the server; handled in accept()
    });
    // Port 0 lets the system pick a free port, so several fakes can run side by side.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "FakeHueBridge cannot listen: " << m_server.errorString().toStdString();
}

FakeHueBridge::~FakeHueBridge()
{
    dropConnections();
    m_server.close();
}

quint16 FakeHueBridge::port() const
{
    return m_server.serverPort();
}

void FakeHueBridge::setIdentity(const TestCertificates::Identity& identity)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(identity.chain);
    configuration.setPrivateKey(identity.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
}

void FakeHueBridge::route(const QByteArray& method, const QByteArray& path, const Answer& answer)
{
    route(method, path, QList<Answer>{answer});
}

void FakeHueBridge::route(const QByteArray& method, const QByteArray& path, const QList<Answer>& answers)
{
    // answerFor() repeats the last answer of a list, so a list without a responder needs at least
    // one entry.
    Q_ASSERT(!answers.isEmpty());
    for (Route& existing : m_routes) {
        if (existing.method == method && existing.path == path) {
            existing.answers = answers;
            // The count restarts so that the new list begins with its first answer, and the
            // responder is cleared because answerFor() prefers it to the list. The route keeps its
            // place in m_routes, which decides between overlapping paths.
            existing.used = 0;
            existing.respond = {};
            return;
        }
    }
    m_routes.append({method, path, answers, 0, {}});
}

void FakeHueBridge::route(const QByteArray& method, const QByteArray& path, Responder respond)
{
    for (Route& existing : m_routes) {
        if (existing.method == method && existing.path == path) {
            existing.answers.clear();
            existing.used = 0;
            existing.respond = std::move(respond);
            return;
        }
    }
    m_routes.append({method, path, {}, 0, std::move(respond)});
}

void FakeHueBridge::routeTypicalBridge()
{
    route("POST", "/api",
          Answer::json(QByteArray(R"([{"success":{"username":")") + applicationKey + R"(","clientkey":")" + clientKey +
                       R"("}}])"));
    route("GET", "/auth/v1", Answer::json("{}").withHeader("hue-application-id", applicationID));
    route("GET", "/clip/v2/resource", Answer::fixture(QStringLiteral("resource.json")));
}

QList<FakeHueBridge::Request> FakeHueBridge::requests(const QByteArray& method, const QByteArray& path) const
{
    QList<Request> matching;
    for (const Request& request : m_requests) {
        // Compares the request target as sent: a query must be given in full, and a trailing "*"
        // has no special meaning here, unlike in route().
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

int FakeHueBridge::openConnectionCount() const
{
    return int(std::count_if(m_open.begin(), m_open.end(), [](const Connection* connection) {
        // Closed connections keep their record in m_open, so the size of the list would count too
        // many.
        return connection->socket && connection->socket->state() != QAbstractSocket::UnconnectedState;
    }));
}

void FakeHueBridge::dropConnections()
{
    // Taking the records out of m_open first makes a delayed or held answer that runs later fail
    // its m_open.contains() check, so it does not touch a deleted record.
    const QList<Connection*> open = std::exchange(m_open, {});
    for (Connection* connection : open) {
        if (connection->socket) {
            // The readyRead handler holds a plain pointer to the record, so it must be
            // disconnected before abort() and before the record is deleted.
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
        delete connection;
    }
}

void FakeHueBridge::accept(QSslSocket* socket, int number)
{
    // Owned by m_open and freed in dropConnections(), not when the socket closes.
    auto* connection = new Connection{socket, number, {}, false};
    m_open.append(connection);
    connect(socket, &QSslSocket::encrypted, this, [this] { ++m_handshakes; });
    connect(socket, &QSslSocket::readyRead, this, [this, connection] { readRequests(*connection); });
}

void FakeHueBridge::readRequests(Connection& connection)
{
    if (!connection.socket)
        return;
    const QByteArray received = connection.socket->readAll();
    m_bytesReceived += received.size();
    connection.buffer += received;
    // answer() sets busy, and an immediate complete reply clears it again before returning, so
    // several requests that arrived together are handled in one pass. After a silent, stalled,
    // held or delayed answer the loop ends and the remaining bytes stay in the buffer.
    while (!connection.busy) {
        const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3) {
            ADD_FAILURE() << "FakeHueBridge: malformed request line " << lines.first().toStdString();
            connection.socket->abort();
            return;
        }
        request.method = requestLine[0];
        request.path = requestLine[1];
        request.connection = connection.number;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Without a Content-Length the body counts as empty and the request ends with its headers.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Returning leaves the buffer untouched, so the headers are parsed again when more bytes
        // arrive. With headEnd 60 and a length of 12 the request takes 76 bytes: at 70 it waits,
        // at 80 the last 4 begin the next request.
        if (connection.buffer.size() < headEnd + 4 + length)
            return;
        request.body = connection.buffer.mid(headEnd + 4, length);
        connection.buffer.remove(0, headEnd + 4 + length);

        m_requests.append(request);
        emit requestReceived(request);
        answer(connection, request);
    }
}

std::optional<FakeHueBridge::Answer> FakeHueBridge::answerFor(const Request& request)
{
    // Routes are matched without the query, so "/clip/v2/resource?a=1" finds "/clip/v2/resource",
    // while the recorded request keeps its full target.
    const QByteArray path =
        request.path.left(request.path.indexOf('?') < 0 ? request.path.size() : request.path.indexOf('?'));
    // The first match in the order of registration wins, so an exact path registered after a "*"
    // route that covers it is not reached.
    for (Route& route : m_routes) {
        const bool matches = route.path.endsWith('*') ? path.startsWith(route.path.chopped(1)) : path == route.path;
        if (route.method == request.method && matches) {
            ++route.used;
            if (route.respond) {
                const Responder respond = route.respond; // it may route anew
                return respond(request);
            }
            // With two answers the first request takes index 0, the second index 1, and the third
            // min(2, 1) = 1 again.
            return route.answers[std::min<qsizetype>(route.used - 1, route.answers.size() - 1)];
        }
    }
    return std::nullopt;
}

void FakeHueBridge::answer(Connection& connection, const Request& request)
{
    const std::optional<Answer> found = answerFor(request);
    Answer answer;
    if (found) {
        answer = *found;
    } else {
        ADD_FAILURE() << "FakeHueBridge: no route for " << request.method.toStdString() << ' '
                      << request.path.toStdString();
        answer = Answer::json(R"({"errors":[{"description":"no such route in the fake Bridge"}]})", 404);
    }
    if (answer.kind == Answer::Kind::silence) {
        // Nothing clears busy after this, so later requests on the same connection stay unparsed
        // in its buffer; a client has to open another connection to be answered.
        connection.busy = true;
        return;
    }

    connection.busy = true;
    QPointer<QSslSocket> socket = connection.socket;
    // A plain pointer that may dangle by the time a late answer runs, so it is compared with the
    // entries of m_open before it is dereferenced.
    Connection* target = &connection;
    auto send = [this, socket, target, answer](bool later) {
        if (!socket)
            return;
        switch (answer.kind) {
        case Answer::Kind::hangUp:
            socket->disconnectFromHost();
            return;
        case Answer::Kind::cutShort:
            socket->write(head(answer, answer.claimedLength) + answer.body);
            // disconnectFromHost() closes after the written bytes have gone out, so the client
            // receives the partial body first; abort() would discard them.
            socket->disconnectFromHost();
            return;
        case Answer::Kind::stall:
            socket->write(head(answer, answer.claimedLength) + answer.body);
            return;
        case Answer::Kind::untilClose:
            socket->write(head(answer, -1) + answer.body);
            socket->disconnectFromHost();
            return;
        case Answer::Kind::silence:
        case Answer::Kind::reply:
            break;
        }
        socket->write(head(answer, answer.body.size()) + answer.body);
        if (m_open.contains(target)) {
            // Requests already in the buffer cause no further readyRead, so a late answer has to
            // restart the parsing itself.
            target->busy = false;
            if (later) // an answer given at once lets readRequests() carry on by itself
                readRequests(*target);
        }
    };
    // Holding takes precedence over a delay. The timer has this object as its context, so a
    // delayed answer does not fire after the fake is destroyed.
    if (answer.held)
        m_held.append([send] { send(true); });
    else if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, this, [send] { send(true); });
    else
        send(false);
}
