#pragma once

#include "Connections/HueAPI/HueAPI.h"
#include "Connections/HueAPI/HueCredentials.h"
#include "Connections/Result.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "Platform/CancelToken.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QSslCertificate>

class Clock;

// Runs at most one attempt at a time to reconnect the saved Bridge, and reports an attempt's outcome
// only while it is still the current attempt. However an attempt ends (its outcome, a cancel through
// the reconnector or through the attempt's own token, a newer attempt), the reconnector stops running
// and emits runningChanged(false) exactly once, so the busy state built on it cannot stick.
// Main thread only.
class HueReconnector final : public QObject {
    Q_OBJECT

public:
    // What a successful reconnect hands over: the pairing, a client holding it, and the Bridge's resources.
    struct Connection {
        HueCredentials credentials;
        std::shared_ptr<HueAPI> client;
        HueInventory inventory;
    };
    // A connection, none (no saved pairing), or the failure.
    using Outcome = Result<std::optional<Connection>>;
    // The attempt's work; it should give up soon after its token is cancelled.
    using Load = std::function<QCoro::Task<Outcome>(CancelToken)>;
    using Completed = std::function<void(Outcome)>;

    // How long a reconnect rides out a network that is not there yet, and how often it tries.
    static constexpr double offlineGraceSeconds = 12.0;
    static constexpr double offlineRetrySeconds = 0.5;

    explicit HueReconnector(QObject* parent = nullptr);
    ~HueReconnector() override;
    HueReconnector(const HueReconnector&) = delete;
    HueReconnector& operator=(const HueReconnector&) = delete;

    // Cancels a running attempt and starts `load`; `completed` gets its outcome unless the attempt is
    // cancelled or superseded first. Returns the attempt's token: cancelling it cancels the attempt.
    // A load that finishes at once completes before this returns.
    CancelToken start(Load load, Completed completed);
    // Drops the running attempt, if any; does nothing (and calls nothing) when none runs.
    void cancel();

    bool isRunning() const { return m_running; }

    // Whether a failure means the network is not up yet (no route, network access lost), so that
    // trying again shortly may succeed.
    static bool meansNoNetworkYet(const AppError& error);

    // Fetches with `fetch`, trying again every 0.5 s while it fails for want of a network and 12 s have
    // not passed since the first try; then the last failure stands. The deadline is looked at only
    // after a failed fetch, so the last one may run past it by its own time-out.
    static QCoro::Task<Result<HueInventory>>
    fetchInventory(Clock& clock, std::function<QCoro::Task<Result<HueInventory>>()> fetch, CancelToken cancel);

    // How the client reaches the Bridge beyond the saved pairing; the defaults are a real Bridge's.
    struct ClientOptions {
        quint16 port = HueAPI::defaultPort;
        std::optional<QList<QSslCertificate>> roots; // absent: the Hue roots shipped with the program
    };

    // The attempt's usual work: reads the saved pairing from the keyring, checks it against the Bridge
    // a pending light recovery belongs to (`expectedBridgeID`, any letter case), builds the client and
    // fetches the inventory, riding out a network that is not up yet. None when nothing is saved.
    static QCoro::Task<Outcome> loadSavedConnection(Clock& clock, std::optional<QString> expectedBridgeID,
                                                    CancelToken cancel, ClientOptions options);
    static QCoro::Task<Outcome> loadSavedConnection(Clock& clock, std::optional<QString> expectedBridgeID,
                                                    CancelToken cancel = {});

    // The error a cancelled reconnect ends with.
    static AppError cancelledError();

signals:
    // True when an attempt starts, false when it ends or is cancelled. Destroying the reconnector
    // emits nothing.
    void runningChanged(bool running);

private:
    static QCoro::Task<void> run(QPointer<HueReconnector> self, std::uint64_t id, CancelToken token, Load load,
                                 Completed completed);
    void attemptEnded(std::uint64_t id);
    void notify(bool running);

    std::optional<std::uint64_t> m_attemptID;
    std::uint64_t m_nextAttemptID = 1;
    CancelToken m_token;
    CancelToken::Subscription m_cancelled; // the current attempt's token ends the attempt
    bool m_running = false;
};
