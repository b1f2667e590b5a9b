#pragma once

#include "Connections/HueAPI/HueCredentials.h"
#include "Connections/Result.h"
#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "Platform/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// Carries the light frames of a running session to the Hue Bridge: DTLS 1.2 with the pairing's
// pre-shared key over a connected UDP socket. It never retries and keeps nothing alive by itself;
// a stream that breaks is reported once through failed() and left for the controller to end.
// Main thread only.
class HueStreamer final : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint16_t defaultPort = 2100;
    static constexpr double handshakeLimit = 8.0; // seconds

    explicit HueStreamer(Clock& clock, QObject* parent = nullptr);
    ~HueStreamer() override;
    HueStreamer(const HueStreamer&) = delete;
    HueStreamer& operator=(const HueStreamer&) = delete;

    // Stops whatever runs, then resolves the Bridge's host and completes the handshake. Fails with an
    // AppError message: a bad key, a failed or timed-out handshake, or a stop() or connect() meanwhile.
    // The identity is the application ID when given, else the pairing's application key.
    QCoro::Task<Result<void>> connect(HueCredentials credentials, std::optional<QString> applicationID,
                                      std::uint16_t port = defaultPort);

    // Sends one frame as one datagram, or nothing: while not streaming, when the encoder refuses the
    // frame (the sequence does not advance then), or when the send cannot be made right now.
    void send(QStringView areaID, std::span<const HueStreamPacket::Channel> channels);
    // The same for the header of an area made beforehand, as a session does once at its start.
    void send(const HueStreamHeader& header, std::span<const HueStreamPacket::Channel> channels);

    // Ends everything: a pending connect fails with "Entertainment connection cancelled.", a running
    // stream says goodbye to the Bridge (close_notify) so it frees the area at once. failed() is not emitted.
    void stop();

    // The handshake finished and the stream has not failed or been stopped.
    bool connected() const { return m_connected; }
    // Datagrams sent without error since the last connect.
    std::int64_t sentFrames() const { return m_sentFrames; }
    // The sequence number the next frame will carry.
    std::uint8_t sequence() const { return m_sequence; }

signals:
    // A stream that was up failed; once per failure. Destroying the streamer emits nothing.
    void failed(const QString& text);

private:
    class Connection;
    struct PendingConnect;
    class ConnectAwaiter;
    struct ConnectionDeleter {
        void operator()(Connection* connection) const;
    };

    // What the current connection reports; a connection that is no longer current is not listened to.
    void handshakeCompleted(Connection* source);
    void connectionFailed(Connection* source, const QString& description);
    void networkUnavailable(Connection* source, const QString& description);
    void streamStopped(Connection* source, const QString& description);

    void finish(std::optional<AppError> error);
    void fail(const QString& text);
    void dropConnection(bool sayGoodbye);

    Clock& m_clock;
    std::unique_ptr<Connection, ConnectionDeleter> m_connection;
    std::shared_ptr<PendingConnect> m_continuation;
    std::unique_ptr<ClockTimer> m_timeout;
    bool m_pending = false;
    std::uint8_t m_sequence = 0;
    bool m_connected = false;
    std::int64_t m_sentFrames = 0;
};
