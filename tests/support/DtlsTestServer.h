#pragma once

#include <QByteArray>
#include <QDtlsClientVerifier>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUdpSocket>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class QDtls;

// A DTLS 1.2 server with a pre-shared key (cipher PSK-AES128-GCM-SHA256) on a loopback UDP port: the
// Bridge's Entertainment port as far as a streaming client can tell. It checks the identity each client
// offers (a wrong one fails that client's handshake with an alert), verifies cookies first as a real
// server does, keeps one session per client address and port, and records every decrypted datagram.
//
// Besides a good server it plays the broken ones: setSilent() makes it swallow everything and answer
// nothing (a Bridge that went away, or a wrong key, from the client's side); closeSessions() ends every
// session with close_notify; close() shuts the port, so the client's next datagram draws a "port
// unreachable". Everything is loopback only.
//
// On loopback a datagram is nearly always queued at the receiver as soon as the sender's send returns,
// so processPending() answers "was anything sent?" without waiting on the event loop. A busy machine can
// delay delivery a little, though: wait (with a bound) for what must arrive.
class DtlsTestServer : public QObject {
    Q_OBJECT
public:
    // An Entertainment stream message as the Bridge reads it: absent when it is not one (wrong magic,
    // version, colour space or length).
    struct Frame {
        struct Channel {
            int id = 0;
            quint16 red = 0, green = 0, blue = 0;
        };
        int sequence = 0;
        QByteArray areaID;
        QList<Channel> channels;
    };
    static std::optional<Frame> decode(const QByteArray& message);

    DtlsTestServer(QByteArray identity, QByteArray key, QObject* parent = nullptr);
    ~DtlsTestServer() override;

    // Binds 127.0.0.1 on the given port, or on a free one with 0. False when binding failed.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_socket.localPort(); }
    // Closes the port and forgets every session.
    void close();

    // Handles every datagram already waiting on the socket, now.
    void processPending();

    // While silent, every datagram is counted and dropped, and nothing is sent back.
    void setSilent(bool silent) { m_silent = silent; }
    // Sends close_notify on every established session and forgets them.
    void closeSessions();

    // Decrypted datagrams of every session, in arrival order.
    const QList<QByteArray>& frames() const { return m_frames; }
    // The identities clients offered, in order.
    const QList<QByteArray>& identities() const { return m_identities; }
    int handshakesCompleted() const { return m_handshakesCompleted; }
    int handshakesFailed() const { return m_handshakesFailed; }
    // Sessions the client ended with close_notify.
    int closedByClient() const { return m_closedByClient; }
    // From a thread of its own, sends junk DTLS records from the server's port to the client that last
    // started a session, as fast as it can, until stopFlood() or `seconds` have passed: a sender on the
    // LAN forging the Bridge's address and port.
    void startFlood(double seconds);
    void stopFlood();
    // Junk datagrams the flood has sent so far.
    qint64 floodSent() const { return m_floodSent.load(); }
    // The flood has started and not yet ended.
    bool flooding() const { return m_flooding.load(); }

    // Every datagram that reached the socket, silent or not.
    int datagramsReceived() const { return m_datagramsReceived; }

signals:
    void handshakeCompleted();
    void handshakeFailed(const QString& reason);
    void frameReceived(const QByteArray& frame);
    void clientClosed();

private:
    struct Session;

    void readDatagrams();
    void handleDatagram(const QByteArray& datagram, const QHostAddress& address, quint16 port);
    std::unique_ptr<Session> startSession(const QByteArray& hello, const QHostAddress& address, quint16 port);

    QByteArray m_identity;
    QByteArray m_key;
    QUdpSocket m_socket;
    QDtlsClientVerifier m_verifier;
    QHash<QString, std::shared_ptr<Session>> m_sessions;
    bool m_silent = false;
    QList<QByteArray> m_frames;
    QList<QByteArray> m_identities;
    int m_handshakesCompleted = 0;
    int m_handshakesFailed = 0;
    int m_closedByClient = 0;
    int m_datagramsReceived = 0;
    QHostAddress m_lastClient;
    quint16 m_lastClientPort = 0;
    std::thread m_flood;
    std::atomic<bool> m_floodStop = false;
    std::atomic<qint64> m_floodSent = 0;
    std::atomic<bool> m_flooding = false;
};
