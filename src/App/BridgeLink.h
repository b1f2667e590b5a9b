#pragma once

#include "App/AppServices.h"
#include "App/PairingState.h"
#include "Connections/HueAPI/HueAPI.h"
#include "Connections/HueReconnector/HueReconnector.h"
#include "GeneratorCore/Hue/HueEntertainmentArea.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "Platform/CancelToken.h"
#include "Platform/Clock.h"
#include "Platform/LifetimeWatch.h"
#include "Platform/Preferences.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The link to the player's Hue Bridge: the saved-Bridge reconnect, link-button pairing with its
// countdown, inventory refresh, forgetting the Bridge and creating an Entertainment area, with the
// client, the inventory and the messages they leave. One operation at a time (`busy`); the controller
// decides when one may begin and what the lamp selection does with each outcome.
class BridgeLink : public QObject {
    Q_OBJECT

public:
    static constexpr double linkButtonRetrySeconds = 1.2;
    static constexpr double unreachableRetrySeconds = 1.5;

    // `recoveryBridge` is the Bridge ID of the pending light recovery, if any: a reconnect expects it,
    // and a pairing may not switch away from it.
    BridgeLink(Clock& clock, Preferences& preferences, AppServices::Hue services, HueReconnector& reconnector,
               std::function<std::optional<QString>()> recoveryBridge);
    ~BridgeLink() override;
    // Ends every task now: a suspended one resumes to find its owner gone. For an owner whose
    // destructor still runs.
    void end();

    // The connected Bridge's client; none before a pairing or reconnect and after forgetting.
    const std::shared_ptr<HueAPI>& client() const { return m_client; }
    const HueInventory& inventory() const { return m_inventory; }
    void setInventory(const HueInventory& inventory);
    const std::optional<QString>& host() const { return m_host; }
    bool connected() const { return m_connected; }
    bool busy() const { return m_busy; }
    bool reconnecting() const { return m_reconnecting; }
    // The reconnector runs, or no longer does: a reconnect keeps the link busy.
    void setReconnecting(bool running);
    const QString& pairingHost() const { return m_pairingHost; }
    void setPairingHost(const QString& host);
    const std::optional<PairingState>& pairing() const { return m_pairing; }
    // The pairing's limit as an uptime, and the whole seconds left of it (0 when no pairing runs).
    double pairingUntil() const { return m_pairing ? m_pairingUntil : 0.0; }
    int pairingSecondsLeft() const { return m_pairingSecondsLeft; }
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& message);

    // Reconnects the saved Bridge; nothing while busy or without a saved-Bridge loader.
    void reconnect();
    void cancelReconnect();
    // Pairs the Bridge at `host` by its link button within 90 s; nothing while busy.
    void pair(const QString& host, const std::optional<QString>& name, const std::optional<QString>& expectedID);
    void cancelPairing();
    // Loads the inventory again; nothing while busy or without a client.
    void refresh();
    // Removes the pairing from the keyring and forgets the client; nothing while busy.
    void forget();
    // A new area "Glowmill · " + the room's name from the lamps of a room or zone of the inventory;
    // nothing while busy, without a client, or for a room with no such lamps.
    void createArea(const QString& roomID);

signals:
    void inventoryChanged();
    void hostChanged();
    void connectedChanged();
    void busyChanged();
    void reconnectingChanged();
    void pairingHostChanged();
    void pairingChanged();
    void pairingSecondsLeftChanged();
    void messageChanged();

    // The outcomes the lamp selection follows, each told before the link stops being busy.
    void reconnected();
    void paired();
    void refreshed();
    void forgotten();
    void areaCreated(const QString& areaID);
    // A failure for the error banner rather than the Bridge message.
    void failed(const QString& description);

private:
    void setHost(const std::optional<QString>& host);
    void setConnected(bool connected);
    void setBusy(bool busy);
    void setPairing(const std::optional<PairingState>& pairing);
    // Takes the seconds-left figure anew and arms the timer for its next change.
    void updatePairingSecondsLeft();
    void endPairing();

    // The pairing task: its outcome goes to the Bridge message unless it was cancelled.
    QCoro::Task<> runPairing(QString host, std::optional<QString> expectedID, CancelToken token);
    QCoro::Task<Result<void>> pairBridge(QString host, std::optional<QString> expectedID, CancelToken token);
    QCoro::Task<> runRefresh(std::shared_ptr<HueAPI> client);
    QCoro::Task<> runForget();
    QCoro::Task<> runCreateArea(std::shared_ptr<HueAPI> client, QString name,
                                QList<HueEntertainmentArea::Member> members);

    Clock& m_clock;
    Preferences& m_preferences;
    AppServices::Hue m_services;
    HueReconnector& m_reconnector;
    std::function<std::optional<QString>()> m_recoveryBridge;

    std::shared_ptr<HueAPI> m_client;
    HueInventory m_inventory;
    std::optional<QString> m_host;
    bool m_connected = false;
    bool m_busy = false;
    bool m_reconnecting = false;
    QString m_pairingHost;
    std::optional<PairingState> m_pairing;
    std::optional<QString> m_message;
    double m_pairingUntil = 0;
    int m_pairingSecondsLeft = 0;
    std::unique_ptr<ClockTimer> m_pairingCountdown;
    CancelToken m_pairTask;

    // Cancelled by the destructor: the Bridge requests end with the link, so that no task keeps a
    // client (and the clock it uses) past it.
    CancelToken m_requests;
    LifetimeWatch::Source m_lifetime;
};
