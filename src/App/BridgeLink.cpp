/*
 * Keeps the link to one Hue Bridge: it restores a saved connection, pairs a new one, re-reads the
 * inventory, forgets the Bridge and creates entertainment areas. The public calls check their
 * preconditions, set the busy flag and hand over to a coroutine; while that flag is set, another
 * reconnect, pairing, refresh, forget or area creation returns at once. The coroutines publish
 * results through the setters, which signal changes, and clear the flag as they finish. Each takes
 * a lifetime watch before its first co_await and checks it after every resume, because the object
 * may be gone by then. Two cancel tokens stop requests: m_requests for the whole link, m_pairTask
 * for the current pairing.
 */
#include "App/BridgeLink.h"

#include "App/AssignAndNotify.h"

#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Written after a successful reconnect or pairing and removed by forget().
const QString hostKey = QStringLiteral("bridgeHost");

const QString switchingBridgesText =
    QStringLiteral("Restore the saved lights on the original Bridge before switching Bridges.");

// Stands for a cancel, an interrupted wait and the end of the link alike. Its code is not among
// the retryable ones, and runPairing() shows no message for a cancelled token.
AppError pairingCancelled()
{
    return AppError::platform(QStringLiteral("The pairing was cancelled."), QNetworkReply::OperationCanceledError);
}

// Failures that mean the Bridge cannot be reached yet, so that asking again soon may succeed.
bool retryableWhilePairing(const AppError& error)
{
    // The number is read as a QNetworkReply code for platform errors alone; in another kind of
    // error the same number could mean something else.
    if (error.kind() != AppError::Kind::platform)
        return false;
    switch (error.code()) {
    case QNetworkReply::UnknownNetworkError:          // no route to the network
    case QNetworkReply::TemporaryNetworkFailureError: // network access is not possible right now
    case QNetworkReply::NetworkSessionFailedError:    // the network went away
    case QNetworkReply::RemoteHostClosedError:        // the connection was lost
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return true;
    default:
        return false;
    }
}

// Doesn't check the error's kind itself, so call it after retryableWhilePairing() has accepted the
// error, as pairBridge() does.
bool meansNotOnTheNetwork(const AppError& error)
{
    return error.code() == QNetworkReply::UnknownNetworkError ||
           error.code() == QNetworkReply::TemporaryNetworkFailureError;
}

bool isBridgeID(const QString& text)
{
    // Anchored, so the whole text must be exactly 16 hex digits: "0123456789abcdef" matches, while
    // 15 digits or a separator between them do not. Static, so the pattern is built once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{16}")));
    return pattern.match(text).hasMatch();
}

// The IDs are hex text, so the same Bridge may appear in upper or lower case.
bool sameBridge(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

BridgeLink::BridgeLink(Clock& clock, Preferences& preferences, AppServices::Hue services, HueReconnector& reconnector,
                       std::function<std::optional<QString>()> recoveryBridge)
    : m_clock(clock), m_preferences(preferences), m_services(std::move(services)), m_reconnector(reconnector),
      m_recoveryBridge(std::move(recoveryBridge))
{}

BridgeLink::~BridgeLink()
{
    end();
}

// The order matters: cancelling may resume a suspended coroutine straight away, and it must
// already find the lifetime expired. Cancelling m_requests also reaches a running pairing, through
// the subscription made in runPairing().
void BridgeLink::end()
{
    // Suspended tasks resume here and see the end before they touch anything.
    m_lifetime.end();
    m_requests.cancel();
    m_pairTask.cancel();
}

// --- state

void BridgeLink::setInventory(const HueInventory& inventory)
{
    assignAndNotify(this, m_inventory, inventory, &BridgeLink::inventoryChanged);
}

void BridgeLink::setHost(const std::optional<QString>& host)
{
    assignAndNotify(this, m_host, host, &BridgeLink::hostChanged);
}

void BridgeLink::setConnected(bool connected)
{
    assignAndNotify(this, m_connected, connected, &BridgeLink::connectedChanged);
}

void BridgeLink::setBusy(bool busy)
{
    assignAndNotify(this, m_busy, busy, &BridgeLink::busyChanged);
}

// A reconnect occupies the busy flag too, which keeps pairing, refreshing, forgetting and area
// creation out while it runs.
void BridgeLink::setReconnecting(bool running)
{
    assignAndNotify(this, m_reconnecting, running, &BridgeLink::reconnectingChanged);
    setBusy(running);
}

void BridgeLink::setPairingHost(const QString& host)
{
    assignAndNotify(this, m_pairingHost, host, &BridgeLink::pairingHostChanged);
}

void BridgeLink::setMessage(const std::optional<QString>& message)
{
    assignAndNotify(this, m_message, message, &BridgeLink::messageChanged);
}

// m_pairingUntil must be set before a pairing is passed in, since the countdown started here reads
// it. Passing none brings the seconds to 0 and drops the timer.
void BridgeLink::setPairing(const std::optional<PairingState>& pairing)
{
    if (assignAndNotify(this, m_pairing, pairing, &BridgeLink::pairingChanged))
        updatePairingSecondsLeft();
}

void BridgeLink::updatePairingSecondsLeft()
{
    // Rounded up, so the display reaches 0 when the time is really over. With 29.4 s left it shows
    // 30 and the next update comes after 29.4 - 29 = 0.4 s; at 29.0 it shows 29 and waits a full
    // second.
    const double left = m_pairing ? std::max(m_pairingUntil - m_clock.now(), 0.0) : 0.0;
    const int shown = static_cast<int>(std::ceil(left));
    if (shown > 0) {
        // The figure next changes once `left` falls to the whole number below it.
        const double untilChange = std::max(left - (shown - 1), 1e-3);
        // A single shot that is set anew on each update. The delay is computed from the clock each
        // time, so late timers don't add up to a drift.
        m_pairingCountdown = m_clock.startTimer(untilChange, false, [this] { updatePairingSecondsLeft(); });
    } else {
        m_pairingCountdown.reset();
    }
    assignAndNotify(this, m_pairingSecondsLeft, shown, &BridgeLink::pairingSecondsLeftChanged);
}

// --- saved-Bridge reconnect

void BridgeLink::reconnect()
{
    if (m_busy || !m_services.loadSaved)
        return;
    setMessage(std::nullopt);
    // Read once before the start, so the load works with the recovery that was pending when the
    // reconnect was asked for.
    const std::optional<QString> expected = m_recoveryBridge();
    m_reconnector.start(
        [this, expected](CancelToken cancel) { return m_services.loadSaved(expected, std::move(cancel)); },
        [this](HueReconnector::Outcome outcome) {
            // There are three outcomes: an error is shown, an empty value means nothing is saved
            // and passes silently, and a connection is taken over. The first two leave the current
            // client and inventory as they were.
            if (!outcome) {
                setMessage(QStringLiteral("Saved Bridge unavailable: ") + outcome.error().description() +
                           QStringLiteral(" Select your Bridge to reconnect, or try the demo."));
                return;
            }
            if (!outcome.value())
                return;
            HueReconnector::Connection& connection = *outcome.value();
            m_preferences.setString(hostKey, connection.credentials.host);
            m_client = connection.client;
            setHost(connection.credentials.host);
            setPairingHost(connection.credentials.host);
            setInventory(connection.inventory);
            setConnected(true);
            setMessage(std::nullopt);
            // Emitted last, so that listeners find client, host, inventory and connected flag
            // already in place.
            emit reconnected();
        });
}

void BridgeLink::cancelReconnect()
{
    m_reconnector.cancel();
}

// --- pairing

void BridgeLink::pair(const QString& host, const std::optional<QString>& name, const std::optional<QString>& expectedID)
{
    if (m_busy)
        return;
    const std::optional<QString> recovery = m_recoveryBridge();
    // Refuses early when the caller already knows the Bridge's ID. Without an expected ID the
    // pairing goes ahead, and pairBridge() compares the ID the Bridge itself reports.
    if (expectedID && recovery && !sameBridge(*recovery, *expectedID)) {
        setMessage(switchingBridgesText);
        return;
    }
    setBusy(true);
    setMessage(std::nullopt);
    // The limit runs on the monotonic clock; the wall-clock deadline is only what the panel may show.
    m_pairingUntil = m_clock.now() + PairingState::limitSeconds;
    setPairing(PairingState{name.value_or(host),
                            QDateTime::currentDateTimeUtc().addMSecs(qint64(PairingState::limitSeconds * 1000))});
    // A new token for each pairing, because the previous one may have been cancelled. Its copies
    // share their state, which is how cancelPairing() reaches the running coroutine.
    m_pairTask = CancelToken();
    runPairing(host, expectedID, m_pairTask);
}

void BridgeLink::cancelPairing()
{
    m_pairTask.cancel();
}

// Wraps pairBridge() so that each of its exits, success or failure, clears the busy flag and the
// pairing state in one place. The arguments are taken by value because the caller's references may
// be gone after the first suspension.
QCoro::Task<> BridgeLink::runPairing(QString host, std::optional<QString> expectedID, CancelToken token)
{
    const LifetimeWatch alive = m_lifetime.watch();
    // The client's requests end with the link too.
    CancelToken::Subscription link = m_requests.subscribe([token] { token.cancel(); });
    const Result<void> outcome = co_await pairBridge(std::move(host), std::move(expectedID), token);
    link.reset();
    if (alive.expired())
        co_return;
    // A cancel is the user's own doing and gets no error message.
    if (!outcome && !token.isCancelled())
        setMessage(outcome.error().description());
    endPairing();
}

// Asks the Bridge for credentials until it grants them, the time limit passes or an error comes
// that waiting won't cure; then saves them, adopts the client and loads the inventory. Nothing is
// stored before the reported Bridge ID has passed the recovery check.
QCoro::Task<Result<void>> BridgeLink::pairBridge(QString host, std::optional<QString> expectedID, CancelToken token)
{
    const LifetimeWatch alive = m_lifetime.watch();
    std::optional<QString> trusted = m_recoveryBridge();
    // A pending recovery's Bridge takes precedence over the expected one, and an expected ID that
    // isn't 16 hex digits is left out.
    if (!trusted && expectedID && isBridgeID(*expectedID))
        trusted = expectedID;

    Result<std::unique_ptr<HueAPI>> made =
        HueAPI::create(m_clock, host, std::nullopt, trusted, m_services.client.port, m_services.client.roots);
    if (!made)
        co_return made.error();
    const std::shared_ptr<HueAPI> client(std::move(made).value());

    std::optional<HueCredentials> credentials;
    while (!credentials) {
        // A fresh named token each pass: GCC 12 at -O2 can copy a by-value argument made inside a
        // co_await in a loop from a stale stack slot when its source outlives the loop.
        CancelToken attempt = token;
        Result<HueCredentials> paired = co_await client->pair(std::move(attempt));
        // The cancel is checked before the reply is looked at, so credentials arriving after it
        // are dropped.
        if (alive.expired() || token.isCancelled())
            co_return pairingCancelled();
        if (paired) {
            credentials = std::move(paired).value();
            break;
        }
        const AppError failure = paired.error();
        // Only the moment a failure arrives counts: a reply after the limit is never retried.
        const bool inTime = m_clock.now() < m_pairingUntil;
        double pause = 0;
        if (failure.isLinkButtonNotPressed()) {
            if (!inTime)
                co_return AppError::message(QStringLiteral("No button press. Try again."));
            setMessage(std::nullopt);
            pause = linkButtonRetrySeconds;
        } else if (retryableWhilePairing(failure)) {
            if (!inTime)
                co_return failure;
            setMessage(meansNotOnTheNetwork(failure)
                           ? QStringLiteral("Check that this computer is on the same network as the Bridge.")
                           : QStringLiteral("Can't reach the Bridge yet…"));
            pause = unreachableRetrySeconds;
        } else {
            co_return failure;
        }
        CancelToken paused = token;
        const bool waited = co_await m_clock.wait(pause, std::move(paused));
        if (alive.expired() || !waited)
            co_return pairingCancelled();
    }

    setMessage(std::nullopt);
    // Asked again here because the recovery may have changed during the wait, and because this is
    // the ID of the Bridge that really answered.
    if (const std::optional<QString> recovery = m_recoveryBridge();
        recovery && !sameBridge(*recovery, credentials->bridgeID))
        co_return AppError::message(switchingBridgesText);

    if (!m_services.saveCredentials)
        co_return AppError::message(QStringLiteral("Couldn't save the Hue connection in keyring."));
    const Result<void> saved = co_await m_services.saveCredentials(*credentials);
    if (alive.expired())
        co_return pairingCancelled();
    if (!saved)
        co_return saved.error();

    // The client and host are adopted before the inventory is fetched. If that fetch fails, the
    // pairing is already saved and refresh() can try again with this client.
    m_preferences.setString(hostKey, host);
    m_client = client;
    setHost(host);
    setPairingHost(host);

    const Result<HueInventory> fetched = co_await client->inventory(token);
    if (alive.expired())
        co_return pairingCancelled();
    if (!fetched) {
        // The lamps of the Bridge paired before must not show beside the new Bridge's client.
        setConnected(false);
        setInventory(HueInventory());
        co_return fetched.error();
    }
    setInventory(*fetched);
    setConnected(true);
    // The busy flag is still set here, so a directly connected slot that calls refresh() or
    // createArea() gets nothing done. The same holds for refreshed, forgotten, failed and
    // areaCreated.
    emit paired();
    co_return Result<void>::success();
}

void BridgeLink::endPairing()
{
    setBusy(false);
    setPairing(std::nullopt);
}

// --- refresh and forget

void BridgeLink::refresh()
{
    if (!m_client || m_busy)
        return;
    setBusy(true);
    runRefresh(m_client);
}

// The shared pointer held by the coroutine keeps the client alive through the request, even if
// m_client is replaced.
QCoro::Task<> BridgeLink::runRefresh(std::shared_ptr<HueAPI> client)
{
    const LifetimeWatch alive = m_lifetime.watch();
    const Result<HueInventory> fetched = co_await client->inventory(m_requests);
    if (alive.expired())
        co_return;
    if (fetched) {
        setInventory(*fetched);
        setConnected(true);
        setMessage(std::nullopt);
        emit refreshed();
    } else {
        // The last inventory and the client stay, so the known lamps remain listed and another
        // refresh is possible.
        setMessage(fetched.error().description());
        setConnected(false);
    }
    setBusy(false);
}

void BridgeLink::forget()
{
    if (m_busy)
        return;
    setBusy(true);
    runForget();
}

QCoro::Task<> BridgeLink::runForget()
{
    const LifetimeWatch alive = m_lifetime.watch();
    // With no remover supplied this counts as a failure, and the link is kept.
    const Result<void> removed =
        m_services.removeCredentials
            ? co_await m_services.removeCredentials()
            : Result<void>(AppError::message(QStringLiteral("Couldn't remove the Hue keyring item.")));
    if (alive.expired())
        co_return;
    // The keyring goes first: if it fails, the preference, client and inventory are untouched and
    // the link goes on working.
    if (!removed) {
        emit failed(removed.error().description());
        setBusy(false);
        co_return;
    }
    m_preferences.remove(hostKey);
    m_client.reset();
    setConnected(false);
    setInventory(HueInventory());
    setHost(std::nullopt);
    emit forgotten();
    setBusy(false);
}

// --- area creation

void BridgeLink::createArea(const QString& roomID)
{
    if (!m_client || m_busy)
        return;
    const std::optional<HueResource> room = m_inventory.room(roomID);
    if (!room)
        return;
    // An unknown room or one without entertainment services ends the call before the busy flag is
    // set, so there is nothing to undo.
    QList<HueEntertainmentArea::Member> members = m_inventory.entertainmentServices(*room);
    if (members.isEmpty())
        return;
    setBusy(true);
    setMessage(std::nullopt);
    runCreateArea(m_client, QStringLiteral("Glowmill · ") + room->name(), std::move(members));
}

QCoro::Task<> BridgeLink::runCreateArea(std::shared_ptr<HueAPI> client, QString name,
                                        QList<HueEntertainmentArea::Member> members)
{
    const LifetimeWatch alive = m_lifetime.watch();
    // Uses the link's members, so it may be called only after the lifetime check.
    const auto fail = [this](const AppError& error) {
        setMessage(QStringLiteral("Couldn't create the area: ") + error.description());
        setBusy(false);
    };
    const Result<QString> created = co_await client->createEntertainmentArea(name, std::move(members), m_requests);
    if (alive.expired())
        co_return;
    if (!created) {
        fail(created.error());
        co_return;
    }
    // The inventory is read again so that listeners of areaCreated find one fetched after the
    // creation.
    const Result<HueInventory> fetched = co_await client->inventory(m_requests);
    if (alive.expired())
        co_return;
    if (!fetched) {
        fail(fetched.error());
        co_return;
    }
    setInventory(*fetched);
    emit areaCreated(*created);
    setBusy(false);
}
