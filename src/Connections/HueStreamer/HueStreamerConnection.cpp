#include "Connections/HueStreamer/HueStreamerConnection.h"

#include <QDtls>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QUdpSocket>

namespace {

const QString streamCipher = QStringLiteral("PSK-AES128-GCM-SHA256");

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

HueStreamer::Connection::Connection(HueStreamer& owner, QByteArray identity, QByteArray key)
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

void HueStreamer::Connection::open(const QString& host, std::uint16_t port)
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

HueStreamer::Connection::SendOutcome HueStreamer::Connection::send(const QByteArray& frame, QString& why)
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

void HueStreamer::Connection::cancel(bool sayGoodbye)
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

void HueStreamer::Connection::startHandshake()
{
    if (m_cancelled || m_dtls->handshakeState() != QDtls::HandshakeNotStarted)
        return;
    m_dtls->setPeer(m_socket->peerAddress(), m_socket->peerPort());
    if (!m_dtls->doHandshake(m_socket))
        m_owner.connectionFailed(this, m_dtls->dtlsErrorString());
}

void HueStreamer::Connection::readDatagrams()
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

void HueStreamer::Connection::socketError(QAbstractSocket::SocketError error)
{
    if (m_cancelled || error == QAbstractSocket::TemporaryError)
        return;
    if (meansNetworkUnavailable(error))
        m_owner.networkUnavailable(this, m_socket->errorString());
    else
        m_owner.connectionFailed(this, m_socket->errorString());
}
