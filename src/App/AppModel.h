#pragma once

#include "App/AppServices.h"
#include "App/BridgeLink.h"
#include "App/DemoDriver.h"
#include "App/LampSelection.h"
#include "App/PairingState.h"
#include "App/Readiness.h"
#include "App/RecoveryRecord.h"
#include "App/Screen.h"
#include "App/SessionPhase.h"
#include "App/SessionRunner.h"
#include "App/SetupItem.h"
#include "App/SoundPlayer.h"
#include "Connections/HueDiscovery/HueDiscovery.h"
#include "Connections/HueReconnector/HueReconnector.h"
#include "Connections/HueStreamer/HueStreamer.h"
#include "Connections/TrainerConnection/TrainerConnection.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Generator/GeneratorMode.h"
#include "GeneratorCore/Generator/GeneratorSettings.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "GeneratorCore/Power/PowerFilter.h"
#include "Platform/CancelToken.h"
#include "Platform/LifetimeWatch.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

// The program's one controller, as every screen sees it: it owns the device links and the pieces that
// do the work (the session runner, the Bridge link, the lamp selection, the demo driver), runs the 25 Hz
// main loop, keeps the settings and the setup focus, and publishes the readiness rules. Every screen
// observes its properties and calls its operations; operations re-check their own conditions and do
// nothing when those do not hold.
//
// Absent values are published for QML as an empty text or a `has...` flag beside the value. Main
// thread only.
class AppModel : public QObject {
    Q_OBJECT

    Q_PROPERTY(Screen screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(SetupItem setupFocus READ setupFocus WRITE setSetupFocus NOTIFY setupFocusChanged)

    // The settings, one member each; every write stores the whole settings.
    Q_PROPERTY(GeneratorMode mode READ mode WRITE setMode NOTIFY settingsChanged)
    Q_PROPERTY(double fullWatts READ fullWatts WRITE setFullWatts NOTIFY settingsChanged)
    Q_PROPERTY(double lowerWatts READ lowerWatts WRITE setLowerWatts NOTIFY settingsChanged)
    Q_PROPERTY(double upperWatts READ upperWatts WRITE setUpperWatts NOTIFY settingsChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY settingsChanged)
    Q_PROPERTY(double overloadGrace READ overloadGrace WRITE setOverloadGrace NOTIFY settingsChanged)
    Q_PROPERTY(double smoothing READ smoothing WRITE setSmoothing NOTIFY settingsChanged)
    Q_PROPERTY(double sputter READ sputter WRITE setSputter NOTIFY settingsChanged)
    Q_PROPERTY(bool roadFeel READ roadFeel WRITE setRoadFeel NOTIFY settingsChanged)
    Q_PROPERTY(bool gentleEffects READ gentleEffects WRITE setGentleEffects NOTIFY settingsChanged)
    Q_PROPERTY(double roadFeelStrength READ roadFeelStrength WRITE setRoadFeelStrength NOTIFY settingsChanged)
    Q_PROPERTY(bool settingsValid READ settingsValid NOTIFY settingsChanged)

    Q_PROPERTY(bool soundEnabled READ soundEnabled WRITE setSoundEnabled NOTIFY soundEnabledChanged)
    Q_PROPERTY(SessionPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY demoChanged)
    Q_PROPERTY(double demoWatts READ demoWatts WRITE setDemoWatts NOTIFY demoWattsChanged)
    Q_PROPERTY(bool automaticDemo READ automaticDemo WRITE setAutomaticDemo NOTIFY automaticDemoChanged)
    Q_PROPERTY(double watts READ watts NOTIFY wattsChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged)

    // The engine of the current or last round.
    Q_PROPERTY(GeneratorCondition condition READ condition NOTIFY engineChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY engineChanged)
    Q_PROPERTY(double inRange READ inRange NOTIFY engineChanged)
    Q_PROPERTY(double bestStreak READ bestStreak NOTIFY engineChanged)
    Q_PROPERTY(double score READ score NOTIFY engineChanged)

    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(int rattle READ rattleValue NOTIFY rattleChanged)
    Q_PROPERTY(bool hasPoof READ hasPoof NOTIFY poofAtChanged)
    Q_PROPERTY(double poofAt READ poofAtValue NOTIFY poofAtChanged)
    Q_PROPERTY(QString areaID READ areaID NOTIFY areaIDChanged)
    Q_PROPERTY(QStringList selectedLights READ selectedLightList NOTIFY selectedLightsChanged)
    Q_PROPERTY(HueInventory realInventory READ realInventory NOTIFY realInventoryChanged)
    Q_PROPERTY(QString bridgeHost READ bridgeHostText NOTIFY bridgeHostChanged)
    Q_PROPERTY(bool hueConnected READ hueConnected NOTIFY hueConnectedChanged)
    Q_PROPERTY(bool hueBusy READ hueBusy NOTIFY hueBusyChanged)
    Q_PROPERTY(bool reconnectingHue READ reconnectingHue NOTIFY reconnectingHueChanged)
    Q_PROPERTY(QString pairingHost READ pairingHost WRITE setPairingHost NOTIFY pairingHostChanged)
    Q_PROPERTY(bool hasPairing READ hasPairing NOTIFY pairingChanged)
    Q_PROPERTY(QString pairingName READ pairingName NOTIFY pairingChanged)
    Q_PROPERTY(QDateTime pairingDeadline READ pairingDeadline NOTIFY pairingChanged)
    Q_PROPERTY(QString hueMessage READ hueMessageText WRITE setHueMessageText NOTIFY hueMessageChanged)
    Q_PROPERTY(QString error READ errorText WRITE setErrorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasRecovery READ hasRecovery NOTIFY recoveryChanged)
    Q_PROPERTY(QString statusNote READ statusNoteText NOTIFY statusNoteChanged)
    Q_PROPERTY(qint64 frames READ frames NOTIFY framesChanged)

    // Owned links the panels use directly; their own properties notify.
    Q_PROPERTY(TrainerConnection* trainer READ trainerObject CONSTANT)
    Q_PROPERTY(HueDiscovery* discovery READ discoveryObject CONSTANT)

    Q_PROPERTY(bool quitting READ quitting NOTIFY quittingChanged)
    Q_PROPERTY(double goUntil READ goUntil NOTIFY goUntilChanged)
    // "GO!" is on show: running, and the uptime still below goUntil. The tick clears it.
    Q_PROPERTY(bool showsGo READ showsGo NOTIFY showsGoChanged)
    Q_PROPERTY(double rattleTestUntil READ rattleTestUntil WRITE setRattleTestUntil NOTIFY rattleTestUntilChanged)
    // A rattle test runs (the uptime is below rattleTestUntil); told when a test begins and when it ends.
    Q_PROPERTY(bool rattleTesting READ rattleTesting NOTIFY rattleTestingChanged)

    // Derived, computed on every read; they notify when a change of their inputs, or of time, changes them.
    Q_PROPERTY(bool hasArea READ hasArea NOTIFY inventoryChanged)
    Q_PROPERTY(bool canChangeDemo READ canChangeDemo NOTIFY canChangeDemoChanged)
    Q_PROPERTY(bool canRecoverLights READ canRecoverLights NOTIFY canRecoverLightsChanged)
    Q_PROPERTY(bool busyForUpdates READ busyForUpdates NOTIFY busyForUpdatesChanged)
    Q_PROPERTY(bool freshPower READ freshPower NOTIFY freshPowerChanged)
    Q_PROPERTY(bool bikeReady READ bikeReady NOTIFY readinessChanged)
    Q_PROPERTY(bool bridgeReady READ bridgeReady NOTIFY readinessChanged)
    Q_PROPERTY(bool lampsReady READ lampsReady NOTIFY readinessChanged)
    Q_PROPERTY(bool allReady READ allReady NOTIFY readinessChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY canStartChanged)
    Q_PROPERTY(bool hasBlocker READ hasBlocker NOTIFY blockerChanged)
    Q_PROPERTY(QString blockerText READ blockerText NOTIFY blockerChanged)
    // The setup item that fixes the blocker; the bike when hasBlockerItem is false.
    Q_PROPERTY(bool hasBlockerItem READ hasBlockerItem NOTIFY blockerChanged)
    Q_PROPERTY(SetupItem blockerItem READ blockerItemValue NOTIFY blockerChanged)
    Q_PROPERTY(double previewBrightness READ previewBrightness NOTIFY displayBrightnessChanged)
    Q_PROPERTY(double displayBrightness READ displayBrightness NOTIFY displayBrightnessChanged)

    // The pairing's limit as an uptime on the controller's clock, and the whole seconds left of it (0 when
    // no pairing runs); both follow the monotonic clock, so a step of the wall clock changes neither.
    Q_PROPERTY(double pairingUntil READ pairingUntil NOTIFY pairingChanged)
    Q_PROPERTY(int pairingSecondsLeft READ pairingSecondsLeft NOTIFY pairingSecondsLeftChanged)

public:
    using Blocker = Readiness::Blocker;

    static constexpr double tickInterval = 0.04;
    static constexpr double demoPacing = DemoDriver::pacing;
    static constexpr double stalePower = 3.0;
    static constexpr double lateTick = SessionRunner::lateTick;
    static constexpr double goMoment = 0.8;
    static constexpr double countdownSeconds = SessionRunner::countdownSeconds;
    static constexpr double pausedBrightness = SessionRunner::pausedBrightness;
    static constexpr double rattleTestSeconds = 2.5;
    static constexpr double healthCheckSpacing = SessionRunner::healthCheckSpacing;
    static constexpr double quitRoadFeelLimit = 1.5;
    static constexpr double quitPollInterval = 0.1;
    static constexpr double quitPollLimit = 5.0;
    static constexpr double linkButtonRetrySeconds = BridgeLink::linkButtonRetrySeconds;
    static constexpr double unreachableRetrySeconds = BridgeLink::unreachableRetrySeconds;
    static constexpr double bikePollSeconds = 0.5;
    static constexpr int bikePollLimit = 40;

    // Runs the whole start-up: preferences, launch arguments, the recovery record, the main-loop timer,
    // the first screen, then the reconnects or the demo.
    explicit AppModel(AppServices services, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- published state
    Screen screen() const { return m_screen; }
    void setScreen(Screen screen);
    SetupItem setupFocus() const { return m_setupFocus; }
    void setSetupFocus(SetupItem item);

    const GeneratorSettings& settings() const { return m_settings; }
    // Every assignment is stored, an unchanged value too.
    void setSettings(const GeneratorSettings& settings);

    bool soundEnabled() const { return m_soundEnabled; }
    void setSoundEnabled(bool enabled);
    SessionPhase phase() const { return m_session->phase(); }
    bool demo() const { return m_demo->on(); }
    double demoWatts() const { return m_demo->watts(); }
    void setDemoWatts(double watts) { m_demo->setWatts(watts); }
    bool automaticDemo() const { return m_demo->automatic(); }
    void setAutomaticDemo(bool automatic) { m_demo->setAutomatic(automatic); }
    double watts() const { return m_watts; }
    double brightness() const { return m_session->brightness(); }
    const GeneratorEngine& engine() const { return m_session->engine(); }
    int countdown() const { return m_session->countdown(); }
    RattleLevel rattle() const { return m_rattle; }
    std::optional<double> poofAt() const { return m_session->poofAt(); }
    const QString& areaID() const { return m_lamps->areaID(); }
    const QSet<QString>& selectedLights() const { return m_lamps->lights(); }
    const HueInventory& realInventory() const { return m_bridge->inventory(); }
    const std::optional<QString>& bridgeHost() const { return m_bridge->host(); }
    bool hueConnected() const { return m_bridge->connected(); }
    bool hueBusy() const { return m_bridge->busy(); }
    bool reconnectingHue() const { return m_bridge->reconnecting(); }
    const QString& pairingHost() const { return m_bridge->pairingHost(); }
    void setPairingHost(const QString& host) { m_bridge->setPairingHost(host); }
    const std::optional<PairingState>& pairing() const { return m_bridge->pairing(); }
    const std::optional<QString>& hueMessage() const { return m_bridge->message(); }
    void setHueMessage(const std::optional<QString>& message) { m_bridge->setMessage(message); }
    const std::optional<QString>& error() const { return m_session->error(); }
    void setError(const std::optional<QString>& error) { m_session->setError(error); }
    const std::optional<RecoveryRecord>& recovery() const { return m_session->recovery(); }
    const std::optional<QString>& statusNote() const { return m_session->statusNote(); }
    qint64 frames() const { return m_session->frames(); }
    double pairingUntil() const { return m_bridge->pairingUntil(); }
    int pairingSecondsLeft() const { return m_bridge->pairingSecondsLeft(); }

    // --- owned links and plain state the views use
    TrainerConnection& trainer() { return *m_trainer; }
    const TrainerConnection& trainer() const { return *m_trainer; }
    HueDiscovery& discovery() { return *m_discovery; }
    HueReconnector& hueReconnector() { return *m_hueReconnector; }
    HueStreamer& streamer() { return *m_streamer; }
    bool quitting() const { return m_quitting; }
    // The seams it was built with, for the views that share its time base and motion setting.
    const Clock& clock() const { return m_clock; }
    const MotionPreference& motion() const { return m_motion; }
    // No light-recovery record is pending, in memory or at its place on disk.
    bool lampsRestored() const { return m_session->lampsRestored(); }
    double goUntil() const { return m_goUntil; }
    bool showsGo() const { return m_showsGo; }
    double rattleTestUntil() const { return m_rattleTestUntil; }
    void setRattleTestUntil(double until);

    // --- derived rules, computed on every read
    const HueInventory& inventory() const;
    // The chosen area in the current inventory, found again only when either changes.
    const std::optional<HueResource>& area() const { return m_lamps->area(); }
    QList<HueResource> areaLights() const { return m_lamps->areaLights(); }
    bool canChangeDemo() const;
    // Whether "Put them back" can run now: every button that restores the pending record asks this.
    bool canRecoverLights() const;
    bool busyForUpdates() const;
    bool rattleTesting() const;
    bool freshPower() const;
    Readiness readiness() const { return Readiness::of(readinessSnapshot()); }
    bool bikeReady() const { return isReady(SetupItem::bike); }
    bool bridgeReady() const { return isReady(SetupItem::bridge); }
    bool lampsReady() const { return isReady(SetupItem::lamps); }
    bool isReady(SetupItem item) const { return readiness().isReady(item); }
    bool allReady() const { return readiness().allReady(); }
    bool canStart() const { return readiness().canStart; }
    std::optional<Blocker> blocker() const { return readiness().blocker; }
    double previewBrightness() const;
    double displayBrightness() const;

    // --- operations
    Q_INVOKABLE void start();
    // From a countdown or a run: paused, lamps at 0.65, the reason as the note.
    Q_INVOKABLE void pause() { pause(std::nullopt); }
    void pause(const std::optional<QString>& reason) { m_session->pause(reason); }
    Q_INVOKABLE void resume() { m_session->resume(); }
    Q_INVOKABLE void playAgain() { m_session->playAgain(); }
    Q_INVOKABLE void stop(bool lightsOn = false) { m_session->stop(lightsOn); }
    Q_INVOKABLE void recoverLights();
    // Ends the session with the lamps put back, within bounded time; returns when the program may end.
    QCoro::Task<> prepareToQuit();

    Q_INVOKABLE void setDemo(bool on);
    // A pedal-rattle test of 2.5 s, while idle and not quitting.
    Q_INVOKABLE void startRattleTest();

    // The setup screen with `item` in focus, or the first item not ready; only while idle.
    Q_INVOKABLE void openSetup() { openSetup(std::nullopt); }
    Q_INVOKABLE void openSetup(SetupItem item) { openSetup(std::optional<SetupItem>(item)); }
    void openSetup(std::optional<SetupItem> item);
    Q_INVOKABLE void advanceSetup();
    void restoreSelection() { m_lamps->restore(); }
    void reconcileSelection() { m_lamps->reconcile(); }
    void saveSelection() { m_lamps->save(); }
    Q_INVOKABLE void chooseArea(const QString& areaID);
    // Selects or clears the lamp together with every lamp that shares a streaming channel with it, and
    // with those lamps' channel mates in turn.
    Q_INVOKABLE void toggleLight(const QString& lightID);

    Q_INVOKABLE void reconnectHue();
    Q_INVOKABLE void cancelHueReconnect() { m_bridge->cancelReconnect(); }
    // Pairs the Bridge at `host` by its link button within 90 s. `name` is shown while pairing (the host
    // when absent); `expectedID` is the Bridge ID discovery found. Refused while a Bridge operation runs,
    // outside the idle phase and while quitting.
    void pair(const QString& host, const std::optional<QString>& name, const std::optional<QString>& expectedID);
    // For QML: an empty name or Bridge ID counts as none.
    Q_INVOKABLE void pair(const QString& host, const QString& name, const QString& expectedID);
    Q_INVOKABLE void cancelPairing() { m_bridge->cancelPairing(); }
    Q_INVOKABLE void refreshHue();
    Q_INVOKABLE void forgetHue();
    // A new Entertainment area "Glowmill · " + the room's name from the lamps of a room or zone.
    Q_INVOKABLE void createArea(const QString& roomID);
    // Moves the setup focus on from the bike panel once the trainer link connects (checked every 0.5 s,
    // at most 40 times, while it is connecting).
    Q_INVOKABLE void advanceWhenBikeReady();

    // --- the main loop and the callbacks; public so the timer, the links and tests reach them
    void tick();
    void updateRattle(double now);
    // The trainer's watts, as decoded.
    void receive(double watts);
    void streamFailed(const QString& description) { m_session->streamFailed(description); }

    // --- QML forms
    GeneratorMode mode() const { return m_settings.mode; }
    // A value that names no game is ignored, as is a text that names none.
    void setMode(GeneratorMode mode)
    {
        if (std::find(allGeneratorModes.begin(), allGeneratorModes.end(), mode) != allGeneratorModes.end())
            editSettings(&GeneratorSettings::mode, mode);
    }
    void setModeText(const QString& mode)
    {
        if (const std::optional<GeneratorMode> chosen = generatorModeFromText(mode))
            setMode(*chosen);
    }
    double fullWatts() const { return m_settings.fullWatts; }
    void setFullWatts(double value) { editSettings(&GeneratorSettings::fullWatts, value); }
    double lowerWatts() const { return m_settings.lowerWatts; }
    void setLowerWatts(double value) { editSettings(&GeneratorSettings::lowerWatts, value); }
    double upperWatts() const { return m_settings.upperWatts; }
    void setUpperWatts(double value) { editSettings(&GeneratorSettings::upperWatts, value); }
    double duration() const { return m_settings.duration; }
    void setDuration(double value) { editSettings(&GeneratorSettings::duration, value); }
    double overloadGrace() const { return m_settings.overloadGrace; }
    void setOverloadGrace(double value) { editSettings(&GeneratorSettings::overloadGrace, value); }
    double smoothing() const { return m_settings.smoothing; }
    void setSmoothing(double value) { editSettings(&GeneratorSettings::smoothing, value); }
    double sputter() const { return m_settings.sputter; }
    void setSputter(double value) { editSettings(&GeneratorSettings::sputter, value); }
    bool roadFeel() const { return m_settings.roadFeel; }
    void setRoadFeel(bool value) { editSettings(&GeneratorSettings::roadFeel, value); }
    bool gentleEffects() const { return m_settings.gentleEffects; }
    void setGentleEffects(bool value) { editSettings(&GeneratorSettings::gentleEffects, value); }
    double roadFeelStrength() const { return m_settings.roadFeelStrength; }
    void setRoadFeelStrength(double value) { editSettings(&GeneratorSettings::roadFeelStrength, value); }
    bool settingsValid() const { return m_settings.isValid(); }
    GeneratorCondition condition() const { return engine().condition; }
    double elapsed() const { return engine().elapsed; }
    double inRange() const { return engine().inRange; }
    double bestStreak() const { return engine().bestStreak; }
    double score() const { return engine().score(); }
    int rattleValue() const { return static_cast<int>(m_rattle); }
    bool hasPoof() const { return poofAt().has_value(); }
    double poofAtValue() const { return poofAt().value_or(0.0); }
    QStringList selectedLightList() const { return m_lamps->lightList(); }
    QString bridgeHostText() const { return bridgeHost().value_or(QString()); }
    bool hasPairing() const { return pairing().has_value(); }
    QString pairingName() const { return pairing() ? pairing()->name : QString(); }
    QDateTime pairingDeadline() const { return pairing() ? pairing()->deadline : QDateTime(); }
    QString hueMessageText() const { return hueMessage().value_or(QString()); }
    // An empty text clears the message.
    void setHueMessageText(const QString& message)
    {
        setHueMessage(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    }
    QString errorText() const { return error().value_or(QString()); }
    // An empty text clears the banner.
    void setErrorText(const QString& error)
    {
        setError(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    }
    bool hasRecovery() const { return recovery().has_value(); }
    QString statusNoteText() const { return statusNote().value_or(QString()); }
    TrainerConnection* trainerObject() { return m_trainer.get(); }
    HueDiscovery* discoveryObject() { return m_discovery.get(); }
    bool hasArea() const { return area().has_value(); }
    bool hasBlocker() const { return blocker().has_value(); }
    QString blockerText() const { return blocker().value_or(Blocker{}).text; }
    bool hasBlockerItem() const { return blocker().value_or(Blocker{}).item.has_value(); }
    SetupItem blockerItemValue() const { return blocker().value_or(Blocker{}).item.value_or(SetupItem::bike); }

signals:
    void screenChanged();
    void setupFocusChanged();
    void settingsChanged();
    void soundEnabledChanged();
    void phaseChanged();
    void demoChanged();
    void demoWattsChanged();
    void automaticDemoChanged();
    void wattsChanged();
    void brightnessChanged();
    void engineChanged();
    void countdownChanged();
    void rattleChanged();
    void poofAtChanged();
    void areaIDChanged();
    void selectedLightsChanged();
    void realInventoryChanged();
    void bridgeHostChanged();
    void hueConnectedChanged();
    void hueBusyChanged();
    void reconnectingHueChanged();
    void pairingHostChanged();
    void pairingChanged();
    void pairingSecondsLeftChanged();
    void hueMessageChanged();
    void errorChanged();
    void recoveryChanged();
    void statusNoteChanged();
    void framesChanged();
    void quittingChanged();
    void goUntilChanged();
    void showsGoChanged();
    void rattleTestUntilChanged();
    void rattleTestingChanged();
    // At the end of each tick of the main loop, after every change it published: the views step their
    // motions on it, so that a tick is drawn as one frame.
    void ticked();
    // Forwarded: any change the trainer link or discovery announces.
    void trainerChanged();
    void discoveryChanged();
    // Derived: inventory, area and areaLights.
    void inventoryChanged();
    void canChangeDemoChanged();
    void canRecoverLightsChanged();
    void busyForUpdatesChanged();
    void freshPowerChanged();
    // bikeReady, bridgeReady, lampsReady and allReady.
    void readinessChanged();
    void canStartChanged();
    void blockerChanged();
    // previewBrightness and displayBrightness.
    void displayBrightnessChanged();

private:
    // The derived values as last announced, so that a change is announced once.
    struct Derived {
        bool canChangeDemo = false;
        bool canRecoverLights = false;
        bool busyForUpdates = false;
        bool rattleTesting = false;
        bool freshPower = false;
        Readiness readiness;
        double previewBrightness = 0;
        double displayBrightness = 0;
    };

    void startUp();
    // The pieces' signals to the controller's, and the links' callbacks: every wiring in one place.
    void wire();
    void unwire();
    // The session runner's changes, announced as the controller's.
    void sessionChanged(SessionRunner::Change change);
    Readiness::Snapshot readinessSnapshot() const;

    // Recomputes every derived rule and announces those that changed.
    void refreshDerived();
    // Only the two brightness rules: the part that moves at the tick rate.
    void refreshDisplay();
    // The current inventory changed: the area is found again and announced.
    void inventorySwitched();

    template <typename T> void editSettings(T GeneratorSettings::*member, T value)
    {
        GeneratorSettings edited = m_settings;
        edited.*member = value;
        setSettings(edited);
    }

    void setWatts(double watts);
    void setRattle(RattleLevel rattle);
    void setQuitting(bool quitting);
    void setGoUntil(double until);
    void refreshShowsGo();

    void postCue(SoundCue cue);
    void trainerDisconnected();
    QCoro::Task<> waitForBike();

    // --- given
    Clock& m_clock;
    Preferences& m_preferences;
    SoundPlayer& m_sound;
    SleepNotifier& m_sleep;
    MotionPreference& m_motion;
    QStringList m_arguments; // the program first

    // --- the pieces, made after the links and kept past them: the views may still read the controller
    // while a link goes (their tasks end first, in the destructor)
    std::unique_ptr<DemoDriver> m_demo;
    std::unique_ptr<BridgeLink> m_bridge;
    std::unique_ptr<LampSelection> m_lamps;
    std::unique_ptr<SessionRunner> m_session;

    // --- the device links
    std::unique_ptr<TrainerConnection> m_trainer;
    std::unique_ptr<HueDiscovery> m_discovery;
    std::unique_ptr<HueReconnector> m_hueReconnector;
    std::unique_ptr<HueStreamer> m_streamer;

    // --- published
    Screen m_screen = Screen::setup;
    SetupItem m_setupFocus = SetupItem::bike;
    GeneratorSettings m_settings;
    bool m_soundEnabled = true;
    double m_watts = 0;
    RattleLevel m_rattle = RattleLevel::off;
    bool m_quitting = false;
    double m_goUntil = 0;
    bool m_showsGo = false;
    double m_rattleTestUntil = 0;

    // --- plain
    PowerFilter m_filter;
    std::unique_ptr<ClockTimer> m_timer;
    double m_lastTick = 0;
    std::optional<double> m_lastSample;
    Derived m_derived;

    // The controller's own waits end with it.
    CancelToken m_waits;
    LifetimeWatch::Source m_lifetime;
};
