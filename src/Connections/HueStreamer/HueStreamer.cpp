#include "Connections/HueStreamer/HueStreamer.h"

#include "Platform/ReentryGuard.h"

#include <QDtls>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QUdpSocket>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace {

const QString invalidKeyText = QStringLiteral("Invalid Entertainment key. Pair the Bridge again.");
const QString invalidPairText = QStringLiteral("Invalid Hue key.");
const QString cancelledText = QStringLiteral("Entertainment connection cancelled.");
const QString failedPrefix = QStringLiteral("Entertainment connection failed: ");
const QString unavailablePrefix = QStringLiteral("The light network became unavailable: ");
const QString stoppedPrefix = QStringLiteral("The light stream stopped: ");
const QString timeoutText = QStringLiteral(
    "Entertainment handshake timed out. Check the Bridge and make sure another sync app isn't using this area.");

constexpr qsizetype keyDigits = 32;
constexpr qsizetype maxDatagramSize = 65536;
const QString streamCipher = QStringLiteral("PSK-AES128-GCM-SHA256");

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The key's digits read in pairs, first pair first.
std::optional<QByteArray> keyBytes(QStringView hex)
{
    QByteArray key;
    key.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        bool ok = false;
        const uint byte = hex.mid(i, 2).toUInt(&ok, 16);
        if (!ok || byte > 0xff)
            return std::nullopt;
        key.append(char(byte));
    }
    return key;
}

QSslConfiguration streamConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultDtlsConfiguration();
    configuration.setProtocol(QSsl::DtlsV1_2); // both the minimum and the maximum
    configuration.setCiphers({QSslCipher(streamCipher)});
    // The pre-shared key authenticates both ends; the Bridge shows no certificate on this port.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Datagrams read per turn of the event loop.
constexpr int datagramsPerTurn = 16;

// Errors that say the path to the Bridge is gone for now rather than that the Bridge refused us.
bool meansNetworkUnavailable(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::NetworkError || error == QAbstractSocket::HostNotFoundError;
}

} // namespace

// The one-shot wait of a pending connect: finish() fills in the outcome and resumes the coroutine if it
// is suspended by then (it is not when the connection fails before the connect reaches its co_await).
struct HueStreamer::PendingConnect {
    std::coroutine_handle<> handle;
    std::optional<Result<void>> outcome;
};

class HueStreamer::ConnectAwaiter {
public:
    explicit ConnectAwaiter(std::shared_ptr<PendingConnect> pending) : m_pending(std::move(pending)) {}
    bool await_ready() const noexcept { return m_pending->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { m_pending->handle = handle; }
    Result<void> await_resume() { return std::move(*m_pending->outcome); }

private:
    std::shared_ptr<PendingConnect> m_pending;
};

// One DTLS session over one connected UDP socket. It reports to its streamer, which ignores whatever a
// connection says once it is no longer the current one; a cancelled connection says nothing at all.
class HueStreamer::Connection final : public QObject {
public:
    enum class SendOutcome { sent, dropped, broken };

    Connection(HueStreamer& owner, QByteArray identity, QByteArray key)
        : m_owner(owner), m_identity(std::move(identity)), m_key(std::move(key)), m_socket(new QUdpSocket(this)),
          m_dtls(new QDtls(QSslSocket::SslClientMode, this))
    {
        m_dtls->setDtlsConfiguration(streamConfiguration());
        QObject::connect(m_dtls, &QDtls::pskRequired, this, [this](QSslPreSharedKeyAuthenticator* authenticator) {
            authenticator->setIdentity(m_identity);
            authenticator->setPreSharedKey(m_key);
        });
        // QDtls retransmits a lost handshake flight only when told to.
        QObject::connect(m_dtls, &QDtls::handshakeTimeout, this, [this] {
            const ReentryGuard::Scope dispatch(m_dispatching);
            if (!m_cancelled)
                m_dtls->handleTimeout(m_socket);
        });
        QObject::connect(m_socket, &QUdpSocket::connected, this, [this] {
            const ReentryGuard::Scope dispatch(m_dispatching);
            startHandshake();
        });
        QObject::connect(m_socket, &QUdpSocket::readyRead, this, [this] {
            const ReentryGuard::Scope dispatch(m_dispatching);
            readDatagrams();
        });
        QObject::connect(m_socket, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            const ReentryGuard::Scope dispatch(m_dispatching);
            socketError(error);
        });
    }

    // Inside one of this connection's own signal handlers, where it must not be deleted at once.
    bool dispatching() const { return m_dispatching.isInside(); }

    void open(const QString& host, std::uint16_t port)
    {
        m_port = port;
        QHostAddress address;
        if (address.setAddress(host)) {
            m_socket->connectToHost(address, m_port);
            return;
        }
        // A name (a ".local" name included) goes through the system resolver first; the Bridge is
        // reached over IPv4 where the name has both kinds of address.
        m_lookupID = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            const ReentryGuard::Scope dispatch(m_dispatching);
            m_lookupID = -1;
            if (m_cancelled)
                return;
            const QList<QHostAddress> addresses = info.addresses();
            if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
                m_owner.connectionFailed(this, info.errorString());
                return;
            }
            QHostAddress chosen = addresses.first();
            for (const QHostAddress& candidate : addresses) {
                if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                    chosen = candidate;
                    break;
                }
            }
            m_socket->connectToHost(chosen, m_port);
        });
    }

    // Encrypts and sends one datagram. The socket sends synchronously, so the outcome is final.
    SendOutcome send(const QByteArray& frame, QString& why)
    {
        if (m_cancelled || !m_dtls->isConnectionEncrypted()) {
            why = QDtls::tr("The DTLS connection has been closed");
            return SendOutcome::broken;
        }
        if (m_dtls->writeDatagramEncrypted(m_socket, frame) > 0)
            return SendOutcome::sent;
        // A full buffer or a would-block leaves both the socket and the session as they were: that frame
        // is lost and the next one may pass. A closed socket or a session the peer ended cannot carry
        // another frame.
        const QAbstractSocket::SocketError error = m_socket->error();
        const bool lasting = !m_dtls->isConnectionEncrypted() || m_socket->state() != QAbstractSocket::ConnectedState ||
                             error == QAbstractSocket::RemoteHostClosedError ||
                             error == QAbstractSocket::DatagramTooLargeError;
        if (!lasting)
            return SendOutcome::dropped;
        why = m_dtls->dtlsErrorString().isEmpty() ? m_socket->errorString() : m_dtls->dtlsErrorString();
        return SendOutcome::broken;
    }

    // Silences the connection for good. With sayGoodbye a session that is up sends close_notify first.
    void cancel(bool sayGoodbye)
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_lookupID != -1) {
            QHostInfo::abortHostLookup(m_lookupID);
            m_lookupID = -1;
        }
        if (sayGoodbye && m_dtls->isConnectionEncrypted())
            m_dtls->shutdown(m_socket);
        else if (m_dtls->handshakeState() == QDtls::HandshakeInProgress)
            m_dtls->abortHandshake(m_socket);
        QObject::disconnect(m_dtls, nullptr, this, nullptr);
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->close();
    }

private:
    void startHandshake()
    {
        if (m_cancelled || m_dtls->handshakeState() != QDtls::HandshakeNotStarted)
            return;
        m_dtls->setPeer(m_socket->peerAddress(), m_socket->peerPort());
        if (!m_dtls->doHandshake(m_socket))
            m_owner.connectionFailed(this, m_dtls->dtlsErrorString());
    }

    void readDatagrams()
    {
        // Read until the socket runs dry rather than asking hasPendingDatagrams(): its peek swallows the
        // "port unreachable" that a Bridge which stopped listening sends back. A few datagrams at a time,
        // though: a sender forging the Bridge's address can keep the socket from ever running dry, and
        // the event loop must go on turning. Each read re-arms the socket's notifier, so what is left
        // comes in the next turn.
        for (int read = 0; read < datagramsPerTurn && !m_cancelled; ++read) {
            const qint64 size = m_socket->readDatagram(m_buffer.data(), m_buffer.size());
            if (size < 0) {
                socketError(m_socket->error());
                return;
            }
            if (size == 0 || m_cancelled)
                continue;
            const QByteArray datagram = QByteArray::fromRawData(m_buffer.constData(), size);
            if (m_dtls->isConnectionEncrypted()) {
                // The Bridge sends no data on this stream; what matters is a close_notify or an alert.
                m_dtls->decryptDatagram(m_socket, datagram);
                if (m_dtls->dtlsError() != QDtlsError::NoError) {
                    m_owner.streamStopped(this, m_dtls->dtlsErrorString());
                    return;
                }
            } else if (m_dtls->handshakeState() == QDtls::HandshakeInProgress) {
                if (!m_dtls->doHandshake(m_socket, datagram)) {
                    m_owner.connectionFailed(this, m_dtls->dtlsErrorString());
                    return;
                }
                if (m_dtls->isConnectionEncrypted())
                    m_owner.handshakeCompleted(this);
            }
        }
    }

    void socketError(QAbstractSocket::SocketError error)
    {
        if (m_cancelled || error == QAbstractSocket::TemporaryError)
            return;
        if (meansNetworkUnavailable(error))
            m_owner.networkUnavailable(this, m_socket->errorString());
        else
            m_owner.connectionFailed(this, m_socket->errorString());
    }

    HueStreamer& m_owner;
    QByteArray m_identity;
    QByteArray m_key;
    QUdpSocket* m_socket;
    QDtls* m_dtls;
    std::uint16_t m_port = 0;
    int m_lookupID = -1;
    bool m_cancelled = false;
    ReentryGuard m_dispatching;
    QByteArray m_buffer = QByteArray(maxDatagramSize, Qt::Uninitialized);
};

void HueStreamer::ConnectionDeleter::operator()(Connection* connection) const
{
    // A connection dropped from inside one of its own signal handlers goes once that handler has returned.
    if (connection->dispatching())
        connection->deleteLater();
    else
        delete connection;
}

HueStreamer::HueStreamer(Clock& clock) : m_clock(clock) {}

HueStreamer::~HueStreamer()
{
    onFailure = nullptr;
    stop();
}

QCoro::Task<Result<void>> HueStreamer::connect(HueCredentials credentials, std::optional<QString> applicationID,
                                               std::uint16_t port)
{
    // stop() resumes a waiting connect at once, and its caller may destroy the streamer or connect again
    // before stop() returns; either way this call no longer owns the streamer.
    const LifetimeWatch alive = m_lifetime.watch();
    stop();
    if (alive.expired() || m_continuation)
        co_return AppError::message(cancelledText);

    const QString& hex = credentials.clientKey;
    if (hex.size() != keyDigits || !std::all_of(hex.begin(), hex.end(), isHexDigit))
        co_return AppError::message(invalidKeyText);
    const std::optional<QByteArray> key = keyBytes(hex);
    if (!key)
        co_return AppError::message(invalidPairText);
    const QByteArray identity = (applicationID ? *applicationID : credentials.applicationKey).toUtf8();

    m_connection.reset(new Connection(*this, identity, *key));
    m_sequence = 0;
    m_sentFrames = 0;

    auto pending = std::make_shared<PendingConnect>();
    m_continuation = pending;
    // A wrong key draws no answer from the Bridge at all, so only our own limit ends such a handshake.
    m_timeout = m_clock.startTimer(handshakeLimit, false, [this] { fail(timeoutText); });
    m_connection->open(credentials.host, port);

    co_return co_await ConnectAwaiter(std::move(pending));
}

void HueStreamer::send(QStringView areaID, std::span<const HueStreamPacket::Channel> channels)
{
    if (!m_connected || m_pending || !m_connection)
        return;
    const std::optional<QByteArray> frame = HueStreamPacket::encode(areaID, m_sequence, channels);
    if (!frame)
        return;

    m_pending = true;
    ++m_sequence; // wraps from 255 to 0
    Connection* sentOn = m_connection.get();
    QString why;
    const Connection::SendOutcome outcome = sentOn->send(*frame, why);
    if (m_connection.get() != sentOn)
        return;
    m_pending = false;
    switch (outcome) {
    case Connection::SendOutcome::sent:
        ++m_sentFrames;
        break;
    case Connection::SendOutcome::dropped:
        break;
    case Connection::SendOutcome::broken:
        fail(stoppedPrefix + why);
        break;
    }
}

void HueStreamer::stop()
{
    m_connected = false;
    m_pending = false;
    dropConnection(true);
    // Last, because it may resume a waiting connect, which is free to connect again at once.
    finish(AppError::message(cancelledText));
}

void HueStreamer::handshakeCompleted(Connection* source)
{
    if (source != m_connection.get())
        return;
    m_connected = true;
    finish(std::nullopt);
}

void HueStreamer::connectionFailed(Connection* source, const QString& description)
{
    if (source == m_connection.get())
        fail(failedPrefix + description);
}

void HueStreamer::networkUnavailable(Connection* source, const QString& description)
{
    // Before the handshake the time limit decides.
    if (source == m_connection.get() && m_connected)
        fail(unavailablePrefix + description);
}

void HueStreamer::streamStopped(Connection* source, const QString& description)
{
    if (source == m_connection.get())
        fail(stoppedPrefix + description);
}

void HueStreamer::finish(std::optional<AppError> error)
{
    m_timeout.reset();
    if (std::shared_ptr<PendingConnect> pending = std::exchange(m_continuation, nullptr)) {
        if (error)
            pending->outcome.emplace(std::move(*error));
        else
            pending->outcome.emplace();
        if (pending->handle)
            pending->handle.resume();
    }
}

void HueStreamer::fail(const QString& text)
{
    const bool wasConnected = std::exchange(m_connected, false);
    m_pending = false;
    // The connection stays stored, silenced, until the next stop() or connect(). It is cancelled before the
    // waiting connect resumes, since that caller may start a new connection straight away.
    if (m_connection)
        m_connection->cancel(false);
    finish(AppError::message(text));
    if (wasConnected && onFailure)
        onFailure(text);
}

void HueStreamer::dropConnection(bool sayGoodbye)
{
    if (std::unique_ptr<Connection, ConnectionDeleter> connection = std::move(m_connection))
        connection->cancel(sayGoodbye);
}
