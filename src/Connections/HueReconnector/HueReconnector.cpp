#include "Connections/HueReconnector/HueReconnector.h"

#include "Connections/HueAPI/CredentialStore.h"
#include "Platform/Clock.h"

#include <QNetworkReply>
#include <QPointer>

HueReconnector::HueReconnector(QObject* parent) : QObject(parent) {}

HueReconnector::~HueReconnector()
{
    // The owner is going: stop the work without telling anyone.
    blockSignals(true);
    // A copy: the token's callback ends the attempt, which drops the reconnector's own.
    const CancelToken token = m_token;
    token.cancel();
}

CancelToken HueReconnector::start(Load load, Completed completed)
{
    cancel();
    // A counter stands in for a random identity: unique for the life of the reconnector.
    const std::uint64_t id = m_nextAttemptID++;
    CancelToken token;
    m_attemptID = id;
    m_token = token;
    m_running = true;
    // Unregistered when the reconnector goes, with the handle.
    m_cancelled = token.subscribe([this, id] { attemptEnded(id); });
    notify(true);
    run(this, id, token, std::move(load), std::move(completed));
    return token;
}

void HueReconnector::cancel()
{
    if (!m_running)
        return;
    // The token's callback ends the attempt.
    const CancelToken token = m_token;
    // This works on the copy, as attemptEnded() replaces m_token during the call.
    token.cancel();
}

QCoro::Task<void> HueReconnector::run(QPointer<HueReconnector> self, std::uint64_t id, CancelToken token, Load load,
                                      Completed completed)
{
    if (token.isCancelled())
        co_return;
    Outcome outcome = co_await load(token);
    // A reconnector that is going cancelled the token first.
    if (!self || token.isCancelled() || self->m_attemptID != id)
        co_return;
    self->attemptEnded(id);
    completed(std::move(outcome));
}

void HueReconnector::attemptEnded(std::uint64_t id)
{
    // When attempt 2 has replaced attempt 1, a late call with 1 stops here. So does a second call
    // for the same number, which keeps runningChanged(false) to one per attempt.
    if (m_attemptID != id)
        return;
    m_attemptID.reset();
    m_cancelled.reset();
    m_token = CancelToken();
    m_running = false;
    // This comes last, since the handler may start a new attempt whose state the lines above would
    // wipe.
    notify(false);
}

void HueReconnector::notify(bool running)
{
    emit runningChanged(running);
}

bool HueReconnector::meansNoNetworkYet(const AppError& error)
{
    if (error.kind() != AppError::Kind::platform)
        return false;
    switch (error.code()) {
    case QNetworkReply::UnknownNetworkError:          // no route yet: "Network unreachable"
    case QNetworkReply::NetworkSessionFailedError:    // the network went away under the request
    case QNetworkReply::TemporaryNetworkFailureError: // network access is not possible right now
        return true;
    default:
        return false;
    }
}

AppError HueReconnector::cancelledError()
{
    // This code is not among those meansNoNetworkYet() accepts, so a cancel does not count as a
    // missing network.
    return AppError::platform(QStringLiteral("The reconnect was cancelled."), QNetworkReply::OperationCanceledError);
}

QCoro::Task<Result<HueInventory>>
HueReconnector::fetchInventory(Clock& clock, std::function<QCoro::Task<Result<HueInventory>>()> fetch,
                               CancelToken cancel)
{
    const double deadline = clock.now() + offlineGraceSeconds;
    while (true) {
        if (cancel.isCancelled())
            co_return cancelledError();
        Result<HueInventory> inventory = co_await fetch();
        if (inventory) {
            if (cancel.isCancelled())
                co_return cancelledError();
            co_return inventory;
        }
        if (!meansNoNetworkYet(inventory.error()) || clock.now() >= deadline)
            co_return inventory;
        // A fresh named token each pass: GCC 12 at -O2 can copy a by-value argument made inside a
        // co_await in a loop from a stale stack slot when its source outlives the loop.
        CancelToken pass = cancel;
        const bool waited = co_await clock.wait(offlineRetrySeconds, std::move(pass));
        if (!waited)
            co_return cancelledError();
    }
}

QCoro::Task<HueReconnector::Outcome> HueReconnector::loadSavedConnection(Clock& clock,
                                                                         std::optional<QString> expectedBridgeID,
                                                                         CancelToken cancel, ClientOptions options)
{
    auto saved = co_await CredentialStore::load();
    if (!saved)
        co_return saved.error();
    if (saved->has_value())
        co_await CredentialStore::adoptIfNeeded(**saved);
    if (cancel.isCancelled())
        co_return cancelledError();
    if (!saved->has_value())
        co_return std::optional<Connection>();
    const HueCredentials credentials = **saved;

    // A mismatch ends the attempt before a client exists. Without an expected ID the check is
    // skipped.
    if (expectedBridgeID && expectedBridgeID->compare(credentials.bridgeID, Qt::CaseInsensitive) != 0)
        co_return AppError::message(
            QStringLiteral("Reconnect the original Bridge before restoring the saved light session."));

    // The client then expects the Bridge ID of the pairing.
    auto made = HueAPI::create(clock, credentials.host, credentials, std::nullopt, options.port, options.roots);
    if (!made)
        co_return made.error();
    // The fetch function holds its own share, so the client lives through the retries.
    const std::shared_ptr<HueAPI> client = std::move(made).value();

    // Built outside the co_await: g++ 12 destroys a lambda temporary there twice.
    std::function<QCoro::Task<Result<HueInventory>>()> fetch = [client, cancel] { return client->inventory(cancel); };
    auto fetching = fetchInventory(clock, std::move(fetch), cancel);
    auto inventory = co_await fetching;
    if (!inventory)
        co_return inventory.error();
    co_return std::optional<Connection>(Connection{credentials, client, std::move(inventory).value()});
}

QCoro::Task<HueReconnector::Outcome>
HueReconnector::loadSavedConnection(Clock& clock, std::optional<QString> expectedBridgeID, CancelToken cancel)
{
    return loadSavedConnection(clock, std::move(expectedBridgeID), std::move(cancel), ClientOptions{});
}
