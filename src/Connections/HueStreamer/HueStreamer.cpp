#include "Connections/HueStreamer/HueStreamer.h"

#include "Connections/HueStreamer/HueStreamerConnection.h"

#include <QPointer>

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

void HueStreamer::ConnectionDeleter::operator()(Connection* connection) const
{
    // A connection dropped from inside one of its own signal handlers goes once that handler has returned.
    if (connection->dispatching())
        connection->deleteLater();
    else
        delete connection;
}

HueStreamer::HueStreamer(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

HueStreamer::~HueStreamer()
{
    blockSignals(true);
    stop();
}

QCoro::Task<Result<void>> HueStreamer::connect(HueCredentials credentials, std::optional<QString> applicationID,
                                               std::uint16_t port)
{
    // stop() resumes a waiting connect at once, and its caller may destroy the streamer or connect again
    // before stop() returns; either way this call no longer owns the streamer.
    const QPointer<HueStreamer> alive(this);
    stop();
    if (!alive || m_continuation)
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
    if (const std::optional<HueStreamHeader> header = HueStreamHeader::forArea(areaID))
        send(*header, channels);
}

void HueStreamer::send(const HueStreamHeader& header, std::span<const HueStreamPacket::Channel> channels)
{
    if (!m_connected || m_pending || !m_connection)
        return;
    const std::optional<QByteArray> frame = HueStreamPacket::encode(header, m_sequence, channels);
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
    if (wasConnected)
        emit failed(text);
}

void HueStreamer::dropConnection(bool sayGoodbye)
{
    if (std::unique_ptr<Connection, ConnectionDeleter> connection = std::move(m_connection))
        connection->cancel(sayGoodbye);
}
