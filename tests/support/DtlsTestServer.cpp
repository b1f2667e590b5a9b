/*
 * Runs the server side of DTLS on one UDP socket. A waiting datagram goes through readDatagrams()
 * to handleDatagram(), which looks up the sender's session: an unknown sender must first pass the
 * cookie check, a half-open session continues its handshake, and an encrypted one yields plaintext
 * that is stored and signalled. Signals are emitted from inside this loop, so a directly connected
 * slot may close the port or the sessions while a datagram is still being handled. The flood runs
 * on its own thread and shares only the socket descriptor and atomics.
 */
#include "support/DtlsTestServer.h"

#include <QDtls>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

namespace {

QSslConfiguration serverConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultDtlsConfiguration();
    configuration.setProtocol(QSsl::DtlsV1_2);
    configuration.setCiphers({QSslCipher(QStringLiteral("PSK-AES128-GCM-SHA256"))});
    // A pre-shared key suite exchanges no certificates, so there is nothing to verify.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QString peerKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + u'/' + QString::number(port);
}

} // namespace

std::optional<DtlsTestServer::Frame> DtlsTestServer::decode(const QByteArray& message)
{
    // The 52 bytes are 16 of fixed fields and a 36-byte area id; each channel adds an id byte and
    // three 16-bit colours. 66 bytes give (66 - 52) / 7 = 2 channels, 60 leave a remainder and are
    // refused, and a bare header gives a frame without channels. The length is tested first so
    // that the indexed reads stay in range.
    constexpr qsizetype header = 52;
    constexpr qsizetype channelSize = 7;
    if (message.size() < header || (message.size() - header) % channelSize != 0 || !message.startsWith("HueStream") ||
        message[9] != 2 || message[10] != 0 || message[14] != 0)
        return std::nullopt;
    const auto byte = [&](qsizetype at) { return quint8(message[at]); };
    // High byte first: 0x12, 0x34 reads as 0x1234.
    const auto word = [&](qsizetype at) { return quint16(byte(at) << 8 | byte(at + 1)); };
    Frame frame;
    frame.sequence = byte(11);
    frame.areaID = message.mid(16, 36);
    for (qsizetype at = header; at < message.size(); at += channelSize)
        frame.channels.append({byte(at), word(at + 1), word(at + 3), word(at + 5)});
    return frame;
}

struct DtlsTestServer::Session {
    std::unique_ptr<QDtls> dtls;
};

DtlsTestServer::DtlsTestServer(QByteArray identity, QByteArray key, QObject* parent)
    : QObject(parent), m_identity(std::move(identity)), m_key(std::move(key))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &DtlsTestServer::readDatagrams);
}

DtlsTestServer::~DtlsTestServer()
{
    // The thread uses this object and its socket, and destroying a std::thread that is still
    // joinable terminates the program.
    stopFlood();
}

void DtlsTestServer::startFlood(double seconds)
{
    // Joins an earlier flood first, since assigning over a joinable std::thread terminates the
    // program. The target is then copied, so the thread never reads the client fields that a new
    // session may change.
    stopFlood();
    m_floodStop = false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_lastClientPort);
    to.sin_addr.s_addr = htonl(m_lastClient.toIPv4Address());
    const int descriptor = int(m_socket.socketDescriptor());
    // Set before the thread exists, so a caller never sees false just because the thread has not
    // run yet.
    m_flooding = true;
    m_flood = std::thread([this, to, descriptor, seconds] {
        // An application-data record of epoch 1 whose payload decrypts to nothing.
        QByteArray junk("\x17\xfe\xfd\x00\x01\x00\x00\x00\x00\x00\x01\x00\x30", 13);
        // Matches the length that ends the 13-byte header, 0x0030 = 48 bytes, making datagrams of
        // 61 bytes.
        junk += QByteArray(0x30, '\x5a');
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!m_floodStop && std::chrono::steady_clock::now() < end) {
            if (::sendto(descriptor, junk.constData(), size_t(junk.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to) > 0)
                ++m_floodSent;
        }
        m_flooding = false;
    });
}

void DtlsTestServer::stopFlood()
{
    m_floodStop = true;
    if (m_flood.joinable())
        m_flood.join();
}

bool DtlsTestServer::listen(quint16 port)
{
    return m_socket.bind(QHostAddress::LocalHost, port);
}

void DtlsTestServer::close()
{
    // No shutdown() here, unlike closeSessions(): clients get no close_notify.
    m_sessions.clear();
    m_socket.close();
}

void DtlsTestServer::processPending()
{
    readDatagrams();
}

void DtlsTestServer::closeSessions()
{
    for (const std::shared_ptr<Session>& session : std::as_const(m_sessions)) {
        // Only an encrypted connection can be shut down; a session still in its handshake is just
        // dropped.
        if (session->dtls->isConnectionEncrypted())
            session->dtls->shutdown(&m_socket);
    }
    m_sessions.clear();
}

void DtlsTestServer::readDatagrams()
{
    // The state is checked again on each pass because a slot run by the previous datagram may have
    // closed the socket.
    while (m_socket.state() == QAbstractSocket::BoundState && m_socket.hasPendingDatagrams()) {
        QByteArray datagram(qMax<qint64>(m_socket.pendingDatagramSize(), 0), Qt::Uninitialized);
        QHostAddress address;
        quint16 port = 0;
        const qint64 size = m_socket.readDatagram(datagram.data(), datagram.size(), &address, &port);
        if (size <= 0)
            continue; // an ICMP error from a client that went away, or an empty datagram
        datagram.resize(size);
        ++m_datagramsReceived;
        if (!m_silent)
            handleDatagram(datagram, address, port);
    }
}

void DtlsTestServer::handleDatagram(const QByteArray& datagram, const QHostAddress& address, quint16 port)
{
    const QString key = peerKey(address, port);
    // The shared copy keeps the session alive to the end of this call, even if a slot clears
    // m_sessions.
    std::shared_ptr<Session> session = m_sessions.value(key);
    if (!session) {
        // Only a hello that carries our cookie opens a session, as on a real server.
        if (!m_verifier.verifyClient(&m_socket, datagram, address, port))
            return;
        // The verifier itself has answered a hello without a valid cookie. One that passes goes
        // straight into the new handshake, and the session is stored only if that first step
        // succeeds.
        session = startSession(m_verifier.verifiedHello(), address, port);
        if (session)
            m_sessions.insert(key, session);
        return;
    }

    QDtls& dtls = *session->dtls;
    if (dtls.isConnectionEncrypted()) {
        const QByteArray plain = dtls.decryptDatagram(&m_socket, datagram);
        if (!plain.isEmpty()) {
            m_frames.append(plain);
            emit frameReceived(plain);
        }
        // A close_notify decrypts to no plaintext and shows up only as this error, so it is
        // checked after each datagram.
        if (dtls.dtlsError() == QDtlsError::RemoteClosedConnectionError) {
            m_sessions.remove(key);
            ++m_closedByClient;
            emit clientClosed();
        }
        return;
    }

    if (!dtls.doHandshake(&m_socket, datagram)) {
        const QString reason = dtls.dtlsErrorString();
        m_sessions.remove(key);
        ++m_handshakesFailed;
        emit handshakeFailed(reason);
        return;
    }
    // A successful doHandshake() may just mean that more messages are needed, so completion is
    // counted only once the connection is encrypted.
    if (dtls.isConnectionEncrypted()) {
        ++m_handshakesCompleted;
        emit handshakeCompleted();
    }
}

std::unique_ptr<DtlsTestServer::Session> DtlsTestServer::startSession(const QByteArray& hello,
                                                                      const QHostAddress& address, quint16 port)
{
    // Recorded before the handshake is tried, so a flood can target a client whose handshake later
    // fails.
    m_lastClient = address;
    m_lastClientPort = port;
    auto session = std::make_unique<Session>();
    session->dtls = std::make_unique<QDtls>(QSslSocket::SslServerMode);
    QDtls* dtls = session->dtls.get();
    dtls->setDtlsConfiguration(serverConfiguration());
    dtls->setPeer(address, port);
    connect(dtls, &QDtls::pskRequired, this, [this](QSslPreSharedKeyAuthenticator* authenticator) {
        m_identities.append(authenticator->identity());
        // Without a key for the identity the handshake fails, and the client hears an alert.
        if (authenticator->identity() == m_identity)
            authenticator->setPreSharedKey(m_key);
    });
    // UDP may lose a handshake message, and QDtls leaves resending to its owner: handleTimeout()
    // sends the last flight again. The captured pointer cannot outlive its object, because the
    // connection ends with its sender.
    connect(dtls, &QDtls::handshakeTimeout, this, [this, dtls] { dtls->handleTimeout(&m_socket); });
    if (!dtls->doHandshake(&m_socket, hello)) {
        ++m_handshakesFailed;
        emit handshakeFailed(dtls->dtlsErrorString());
        return nullptr;
    }
    return session;
}
