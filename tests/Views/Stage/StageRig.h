#pragma once

#include "App/AppModel.h"
#include "Platform/Announcer.h"
#include "Platform/ScreenReader.h"
#include "Views/ViewClock.h"
#include "support/FakeMotionPreference.h"
#include "support/FakeProcessActivity.h"
#include "support/FakeSpeechEngine.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"
#include "support/RecordingSound.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class FakeBleCentral;
class LoopbackBridge;

// A screen reader the test switches on and off.
class SwitchedScreenReader final : public ScreenReader {
public:
    bool running() const override { return m_running; }
    void set(bool running)
    {
        if (running == m_running)
            return;
        m_running = running;
        emit runningChanged();
    }

private:
    bool m_running = false;
};

// The real controller on virtual time for the stage's Qt Quick tests and review scenes: a demo, or a
// paired fake Bridge on loopback with a scripted trainer. What the stage speaks goes to a recording
// speech engine through the real announcer.
class StageRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppModel* model READ model NOTIFY modelChanged)
    Q_PROPERTY(ViewClock* clock READ clock CONSTANT)
    Q_PROPERTY(QObject* announcer READ announcer CONSTANT)
    Q_PROPERTY(bool screenReader READ screenReader WRITE setScreenReader NOTIFY screenReaderChanged)

public:
    explicit StageRig(QObject* parent = nullptr);
    ~StageRig() override;

    AppModel* model() const { return m_model.get(); }
    ViewClock* clock() { return &m_viewClock; }
    QObject* announcer() { return &m_announcer; }
    bool screenReader() const { return m_screenReader.running(); }
    void setScreenReader(bool running);

    // A demo controller with the filter passing the demo pedal straight through.
    Q_INVOKABLE void launchDemo();
    // A controller without the demo, its Bridge paired and connected, a trainer sending `watts`; with
    // `holdStart` the Bridge keeps back its answers to the start, so the session stays starting.
    Q_INVOKABLE bool launchWithBridge(bool holdStart);
    // A controller with nothing set up: the blocker shows.
    Q_INVOKABLE void launchBare();
    Q_INVOKABLE void releaseBridge();
    // The Bridge keeps back its answers to every later read of its resources and every write
    // (stopping an area, restoring a lamp) until releaseBridge(), so a stop or a restore stays under way.
    Q_INVOKABLE void holdBridgeAnswers();
    // Leaves a light-recovery record in the data folder, for the next launch to find.
    Q_INVOKABLE bool leaveRecoveryRecord();
    // Moves virtual time, the controller's ticks on the way.
    Q_INVOKABLE void run(double seconds);
    Q_INVOKABLE void pedal(int watts);
    Q_INVOKABLE QStringList spoken() const { return m_speech.spoken; }
    Q_INVOKABLE void clearSpoken() { m_speech.spoken.clear(); }

signals:
    void modelChanged();
    void screenReaderChanged();

private:
    void launch(const QStringList& arguments, std::optional<HueReconnector::Connection> saved);

    ManualClock m_clock{1000.0};
    ViewClock m_viewClock{m_clock};
    // Fresh for every launch, so that no test inherits another's settings.
    std::unique_ptr<MemoryPreferences> m_preferences;
    RecordingSound m_sound;
    FakeProcessActivity m_activity;
    SleepNotifier m_sleep;
    FakeMotionPreference m_motion;
    SwitchedScreenReader m_screenReader;
    FakeSpeechEngine m_speech;
    Announcer m_announcer{m_screenReader, m_speech};
    QTemporaryDir m_data;
    std::unique_ptr<LoopbackBridge> m_loopback;
    FakeBleCentral* m_central = nullptr;
    std::unique_ptr<AppModel> m_model;
};
