#pragma once

#include "App/AppModel.h"
#include "Views/ViewClock.h"
#include "support/FakeBleCentral.h"
#include "support/FakeBonjourBrowser.h"
#include "support/FakeMotionPreference.h"
#include "support/FakeProcessActivity.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"
#include "support/RecordingSound.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class FakeHueBridge;
class TestCertificates;

// The real controller on its test seams, for the setup screen's Qt Quick tests and review scenes:
// virtual time, a scripted Bluetooth central, a scripted Bonjour browser, in-memory preferences and
// keyring, a data folder of its own, a saved Bridge only when asked for, and a Bridge to pair on
// loopback HTTPS only when asked for. QML drives it through the methods below and hands `model` and
// `clock` to the views.
class SetupRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppModel* model READ model NOTIFY modelChanged)
    Q_PROPERTY(ViewClock* clock READ viewClock CONSTANT)
    Q_PROPERTY(int browseCount READ browseCount NOTIFY modelChanged)

public:
    explicit SetupRig(QObject* parent = nullptr);
    ~SetupRig() override;

    AppModel* model() const { return m_model.get(); }
    ViewClock* viewClock() { return &m_viewClock; }
    int browseCount() const { return m_browser ? m_browser->browseCount() : 0; }

    // A new controller with fresh preferences (nothing saved): with a saved, reachable Bridge holding the demo's
    // inventory of `lamps` lamps (none when 0); `holdReconnect` keeps its automatic reconnect running until cancelled.
    Q_INVOKABLE void launch(int bridgeLamps = 0, bool holdReconnect = false);
    // Moves virtual time; the controller's timers fire and the central's events arrive on the way.
    Q_INVOKABLE void run(double seconds);
    Q_INVOKABLE void bluetoothOn();
    // A power trainer that advertises with this signal strength; with `roadFeel`, one that takes
    // pedal-rattle commands.
    Q_INVOKABLE void advertise(const QString& address, const QString& name, int rssi, bool roadFeel = false);
    Q_INVOKABLE void pedal(int watts);
    // Discovery finds a Bridge (only while it searches).
    Q_INVOKABLE void findBridge(const QString& name, const QString& host, const QString& bridgeID);
    Q_INVOKABLE void failDiscovery();
    Q_INVOKABLE bool browsing() const { return m_browser && m_browser->browsing(); }
    Q_INVOKABLE double now() const { return m_clock.now(); }
    // Whether the controller waits `seconds` of virtual time from now: how a test sees that the real
    // reply it waited for has arrived and the pairing has settled into its pause before asking again.
    Q_INVOKABLE bool waitsFor(double seconds) const { return m_clock.hasDeadlineIn(seconds); }

    // A new controller, as launch() makes, whose pairings reach a fake Bridge on loopback HTTPS (port 0,
    // trusting only the test root) with the Bridge ID TestCertificates::bridgeID. It refuses with "link
    // button not pressed" until pressLinkButton(), then pairs, and serves the fixture inventory. False
    // when the Bridge could not be made.
    Q_INVOKABLE bool launchWithBridgeToPair();
    Q_INVOKABLE void pressLinkButton() { m_linkButtonPressed = true; }
    // The Bridge answers pairing requests with a Hue error of this description instead.
    Q_INVOKABLE void refusePairing(const QString& description) { m_pairingRefusal = description; }
    // From now on the Bridge presents the certificate of another Bridge (TestCertificates::otherBridgeID).
    Q_INVOKABLE void impersonateOtherBridge();
    // The Bridge goes away: nothing listens on its port any more.
    Q_INVOKABLE void unplugBridge();
    // Pairing answers wait until released (a slow Bridge on the test's cue).
    Q_INVOKABLE void holdPairingAnswers() { m_holdPairing = true; }
    Q_INVOKABLE void releasePairingAnswers();
    // Pairing requests the Bridge has received, and every request as "METHOD path", in order.
    Q_INVOKABLE int pairingRequestCount() const;
    Q_INVOKABLE QStringList bridgeRequests() const { return m_bridgeRequests; }
    // The Bridge IDs of the pairings saved to the keyring.
    Q_INVOKABLE QStringList keyringSaves() const;

signals:
    void modelChanged();

private:
    // Builds the controller on fresh preferences; pairings reach `m_pairingClient`.
    void start(int bridgeLamps, bool holdReconnect);

    ManualClock m_clock{1000.0};
    ViewClock m_viewClock{m_clock};
    std::unique_ptr<MemoryPreferences> m_preferences;
    RecordingSound m_sound;
    FakeProcessActivity m_activity;
    SleepNotifier m_sleep;
    FakeMotionPreference m_motion;
    QTemporaryDir m_data;
    FakeBleCentral* m_central = nullptr;     // owned by the trainer link
    FakeBonjourBrowser* m_browser = nullptr; // owned by discovery
    std::optional<HueReconnector::Connection> m_saved;
    bool m_holdReconnect = false;
    // The Bridge to pair, new for every launch that asks for one; its certificates are made only once.
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<FakeHueBridge> m_bridge;
    HueReconnector::ClientOptions m_pairingClient;
    bool m_linkButtonPressed = false;
    bool m_holdPairing = false;
    QString m_pairingRefusal;
    QStringList m_bridgeRequests; // kept when the Bridge goes away
    QList<HueCredentials> m_keyring;
    std::unique_ptr<AppModel> m_model;
};
