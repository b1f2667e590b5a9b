#pragma once

#include "Connections/HueStreamer/HueStreamer.h"
#include "Platform/ReentryGuard.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

class QDtls;
class QUdpSocket;

// One DTLS session over one connected UDP socket. It reports to its streamer, which ignores whatever a
// connection says once it is no longer the current one; a cancelled connection says nothing at all.
class HueStreamer::Connection final : public QObject {
public:
    enum class SendOutcome { sent, dropped, broken };

    Connection(HueStreamer& owner, QByteArray identity, QByteArray key);

    // Inside one of this connection's own signal handlers, where it must not be deleted at once.
    bool dispatching() const { return m_dispatching.isInside(); }

    void open(const QString& host, std::uint16_t port);

    // Encrypts and sends one datagram. The socket sends synchronously, so the outcome is final.
    SendOutcome send(const QByteArray& frame, QString& why);

    // Silences the connection for good. With sayGoodbye a session that is up sends close_notify first.
    void cancel(bool sayGoodbye);

private:
    void startHandshake();
    void readDatagrams();
    void socketError(QAbstractSocket::SocketError error);

    HueStreamer& m_owner;
    QByteArray m_identity;
    QByteArray m_key;
    QUdpSocket* m_socket;
    QDtls* m_dtls;
    std::uint16_t m_port = 0;
    int m_lookupID = -1;
    bool m_cancelled = false;
    static constexpr qsizetype maxDatagramSize = 65536;

    ReentryGuard m_dispatching;
    QByteArray m_buffer = QByteArray(maxDatagramSize, Qt::Uninitialized);
};
