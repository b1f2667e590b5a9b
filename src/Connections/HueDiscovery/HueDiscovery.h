#pragma once

#include "Connections/HueDiscovery/BonjourBrowser.h"
#include "Connections/HueDiscovery/BridgeAddress.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class Clock;
class ClockTimer;

// Finds Hue Bridges on the local network. A search runs for 10 s after the last search() call;
// Bridges found stay listed for the life of the object (a Bridge seen again replaces its entry in
// place), up to maximumBridges: then a new Bridge takes the place of the oldest one not seen in the
// current search, or is left out.
class HueDiscovery : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<BridgeAddress> bridges READ bridges NOTIFY bridgesChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static constexpr double searchSeconds = 10.0;
    static constexpr double resolveSeconds = 5.0;
    static constexpr qsizetype maximumBridges = 16;
    static constexpr const char* serviceType = "_hue._tcp";
    static constexpr const char* serviceDomain = "local";

    // Searches through the Avahi daemon.
    explicit HueDiscovery(Clock& clock, QObject* parent = nullptr);
    HueDiscovery(std::unique_ptr<BonjourBrowser> browser, Clock& clock, QObject* parent = nullptr);
    ~HueDiscovery() override;

    const QList<BridgeAddress>& bridges() const { return m_bridges; }
    bool searching() const { return m_searching; }
    QString message() const { return m_message; }

    // Starts a search, or restarts a running one and its 10 s.
    Q_INVOKABLE void search();

signals:
    void bridgesChanged();
    void searchingChanged();
    void messageChanged();

private:
    void serviceFound(BonjourBrowser::ServiceID service);
    void serviceResolved(const BonjourBrowser::ResolvedService& service);
    void searchFailed();
    void searchEnded();

    void setSearching(bool searching);
    void setMessage(const QString& message);

    std::unique_ptr<BonjourBrowser> m_browser;
    Clock& m_clock;
    QList<BridgeAddress> m_bridges;
    QSet<QString> m_seenThisSearch; // ids of the Bridges the current search has found
    bool m_searching = false;
    QString m_message;
    // Browsing failed in the current search: its message stands until the next search.
    bool m_unavailable = false;
    std::unique_ptr<ClockTimer> m_timeout;
};
