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

#include <QObject>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The real controller on its test seams, for the setup screen's Qt Quick tests and review scenes:
// virtual time, a scripted Bluetooth central, a scripted Bonjour browser, in-memory preferences, a
// data folder of its own, and a saved Bridge only when asked for. QML drives it through the methods
// below and hands `model` and `clock` to the views.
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

signals:
    void modelChanged();

private:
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
    std::unique_ptr<AppModel> m_model;
};
