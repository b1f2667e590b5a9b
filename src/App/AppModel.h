#pragma once

#include "App/AppServices.h"
#include "App/Demo.h"
#include "App/PairingState.h"
#include "App/RecoveryRecord.h"
#include "App/Screen.h"
#include "App/SessionHealth.h"
#include "App/SessionPhase.h"
#include "App/SetupItem.h"
#include "App/SoundPlayer.h"
#include "Connections/HueAPI/HueAPI.h"
#include "Connections/HueDiscovery/HueDiscovery.h"
#include "Connections/HueReconnector/HueReconnector.h"
#include "Connections/HueStreamer/HueStreamer.h"
#include "Connections/TrainerConnection/TrainerConnection.h"
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Generator/GeneratorSettings.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "GeneratorCore/Hue/RGB.h"
#include "GeneratorCore/Power/PowerFilter.h"
#include "Platform/CancelToken.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The program's one controller: it owns the device links, the power filter and the game engine, runs
// the 25 Hz main loop and the session's state machine, keeps the lamp selection, the preferences and the
// light-recovery record, and runs the demo. Every screen observes its properties and calls its
// operations; operations re-check their own conditions and do nothing when those do not hold.
//
// Absent values are published for QML as an empty text or a `has...` flag beside the value. Main
// thread only.
class AppModel : public QObject {
    Q_OBJECT

    Q_PROPERTY(Screen screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(SetupItem setupFocus READ setupFocus WRITE setSetupFocus NOTIFY setupFocusChanged)

    // The settings, one member each; every write stores the whole settings.
    Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY settingsChanged)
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
    Q_PROPERTY(QString condition READ conditionText NOTIFY engineChanged)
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
    Q_PROPERTY(bool allReady READ allReady NOTIFY readinessChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY canStartChanged)
    Q_PROPERTY(bool hasBlocker READ hasBlocker NOTIFY blockerChanged)
    Q_PROPERTY(QString blockerText READ blockerText NOTIFY blockerChanged)
    Q_PROPERTY(QString blockerItem READ blockerItem NOTIFY blockerChanged)
    Q_PROPERTY(double previewBrightness READ previewBrightness NOTIFY displayBrightnessChanged)
    Q_PROPERTY(double displayBrightness READ displayBrightness NOTIFY displayBrightnessChanged)

public:
    // The first reason a session cannot start, and the setup item that fixes it, if any.
    struct Blocker {
        QString text;
        std::optional<SetupItem> item;

        friend bool operator==(const Blocker&, const Blocker&) = default;
    };

    static constexpr double tickInterval = 0.04;
    static constexpr double demoPacing = 0.2;
    static constexpr double stalePower = 3.0;
    static constexpr double lateTick = 1.0;
    static constexpr double goMoment = 0.8;
    static constexpr double countdownSeconds = 3.0;
    static constexpr double pausedBrightness = 0.65;
    static constexpr double rattleTestSeconds = 2.5;
    static constexpr double healthCheckSpacing = 5.0;
    static constexpr double quitRoadFeelLimit = 1.5;
    static constexpr double quitPollInterval = 0.1;
    static constexpr double quitPollLimit = 5.0;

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
    SessionPhase phase() const { return m_phase; }
    bool demo() const { return m_demo; }
    double demoWatts() const { return m_demoWatts; }
    void setDemoWatts(double watts);
    bool automaticDemo() const { return m_automaticDemo; }
    void setAutomaticDemo(bool automatic);
    double watts() const { return m_watts; }
    double brightness() const { return m_brightness; }
    const GeneratorEngine& engine() const { return m_engine; }
    int countdown() const { return m_countdown; }
    RattleLevel rattle() const { return m_rattle; }
    std::optional<double> poofAt() const { return m_poofAt; }
    const QString& areaID() const { return m_areaID; }
    const QSet<QString>& selectedLights() const { return m_selectedLights; }
    const HueInventory& realInventory() const { return m_realInventory; }
    const std::optional<QString>& bridgeHost() const { return m_bridgeHost; }
    bool hueConnected() const { return m_hueConnected; }
    bool hueBusy() const { return m_hueBusy; }
    bool reconnectingHue() const { return m_reconnectingHue; }
    const QString& pairingHost() const { return m_pairingHost; }
    void setPairingHost(const QString& host);
    const std::optional<PairingState>& pairing() const { return m_pairing; }
    const std::optional<QString>& hueMessage() const { return m_hueMessage; }
    void setHueMessage(const std::optional<QString>& message);
    const std::optional<QString>& error() const { return m_error; }
    void setError(const std::optional<QString>& error);
    const std::optional<RecoveryRecord>& recovery() const { return m_recovery; }
    const std::optional<QString>& statusNote() const { return m_statusNote; }
    qint64 frames() const { return m_frames; }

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
    bool lampsRestored() const;
    double goUntil() const { return m_goUntil; }
    bool showsGo() const { return m_showsGo; }
    double rattleTestUntil() const { return m_rattleTestUntil; }
    void setRattleTestUntil(double until);

    // --- derived rules, computed on every read
    const HueInventory& inventory() const;
    // The chosen area in the current inventory, found again only when either changes.
    const std::optional<HueResource>& area() const { return m_area; }
    QList<HueResource> areaLights() const;
    bool canChangeDemo() const;
    // Whether "Put them back" can run now: every button that restores the pending record asks this.
    bool canRecoverLights() const;
    bool busyForUpdates() const;
    bool rattleTesting() const;
    bool freshPower() const;
    bool bikeReady() const;
    Q_INVOKABLE bool isReady(SetupItem item) const;
    bool allReady() const;
    bool canStart() const;
    std::optional<Blocker> blocker() const;
    double previewBrightness() const;
    double displayBrightness() const;

    // --- operations
    Q_INVOKABLE void start();
    // From a countdown or a run: paused, lamps at 0.65, the reason as the note.
    Q_INVOKABLE void pause() { pause(std::nullopt); }
    void pause(const std::optional<QString>& reason);
    Q_INVOKABLE void resume();
    Q_INVOKABLE void playAgain();
    Q_INVOKABLE void stop(bool lightsOn = false);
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
    void restoreSelection();
    void reconcileSelection();
    void saveSelection();
    Q_INVOKABLE void chooseArea(const QString& areaID);

    Q_INVOKABLE void reconnectHue();

    // --- the main loop and the callbacks; public so the timer, the links and tests reach them
    void tick();
    void updateRattle(double now);
    // The trainer's watts, as decoded.
    void receive(double watts);
    void streamFailed(const QString& description);

    // --- QML forms
    QString modeText() const;
    void setModeText(const QString& mode);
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
    QString conditionText() const;
    double elapsed() const { return m_engine.elapsed; }
    double inRange() const { return m_engine.inRange; }
    double bestStreak() const { return m_engine.bestStreak; }
    double score() const { return m_engine.score(); }
    int rattleValue() const { return static_cast<int>(m_rattle); }
    bool hasPoof() const { return m_poofAt.has_value(); }
    double poofAtValue() const { return m_poofAt.value_or(0.0); }
    QStringList selectedLightList() const;
    QString bridgeHostText() const { return m_bridgeHost.value_or(QString()); }
    bool hasPairing() const { return m_pairing.has_value(); }
    QString pairingName() const { return m_pairing ? m_pairing->name : QString(); }
    QDateTime pairingDeadline() const { return m_pairing ? m_pairing->deadline : QDateTime(); }
    QString hueMessageText() const { return m_hueMessage.value_or(QString()); }
    // An empty text clears the message.
    void setHueMessageText(const QString& message);
    QString errorText() const { return m_error.value_or(QString()); }
    // An empty text clears the banner.
    void setErrorText(const QString& error);
    bool hasRecovery() const { return m_recovery.has_value(); }
    QString statusNoteText() const { return m_statusNote.value_or(QString()); }
    TrainerConnection* trainerObject() { return m_trainer.get(); }
    HueDiscovery* discoveryObject() { return m_discovery.get(); }
    bool hasArea() const { return area().has_value(); }
    bool hasBlocker() const { return blocker().has_value(); }
    QString blockerText() const;
    // The item's text, or empty when the blocker names none.
    QString blockerItem() const;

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
    // Forwarded: any change the trainer link or discovery announces.
    void trainerChanged();
    void discoveryChanged();
    // Derived: inventory, area and areaLights.
    void inventoryChanged();
    void canChangeDemoChanged();
    void canRecoverLightsChanged();
    void busyForUpdatesChanged();
    void freshPowerChanged();
    // bikeReady, isReady and allReady.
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
        bool bikeReady = false;
        std::array<bool, 3> ready{};
        bool canStart = false;
        std::optional<Blocker> blocker;
        double previewBrightness = 0;
        double displayBrightness = 0;
    };

    // One channel of the session's area as every frame colours it; fixed for the session.
    struct FrameChannel {
        std::uint8_t id = 0;
        bool selected = false; // drives at least one selected lamp: shows the game light
        RGB baseline;          // its colour before the session, for when it is not selected
    };

    void startUp();
    void readRecovery();
    // A launch that could not look into the record's folder may have missed a record there: a real
    // start looks again first, and goes on only when the folder can be read and holds no record.
    // Otherwise it says why (in `error`) or offers the record it found.
    bool recheckRecoveryFolder();

    // Recomputes every derived rule and announces those that changed.
    void refreshDerived();
    // Finds the chosen area again; every change of m_areaID, m_demo or the real inventory calls it.
    void refreshArea();
    // Only the two brightness rules: the part that moves at the tick rate.
    void refreshDisplay();

    template <typename T> void editSettings(T GeneratorSettings::*member, T value)
    {
        GeneratorSettings edited = m_settings;
        edited.*member = value;
        setSettings(edited);
    }

    void setPhase(SessionPhase phase);
    void setDemoFlag(bool demo);
    void setWatts(double watts);
    void setBrightness(double brightness);
    void setEngine(const GeneratorEngine& engine);
    void setCountdown(int countdown);
    void setRattle(RattleLevel rattle);
    void setPoofAt(std::optional<double> poofAt);
    void setAreaID(const QString& areaID);
    void setSelectedLights(const QSet<QString>& lights);
    void setRealInventory(const HueInventory& inventory);
    void setBridgeHost(const std::optional<QString>& host);
    void setHueConnected(bool connected);
    void setHueBusy(bool busy);
    void setReconnectingHue(bool reconnecting);
    void setRecovery(const std::optional<RecoveryRecord>& record);
    void setStatusNote(const std::optional<QString>& note);
    void setFrames(qint64 frames);
    void setQuitting(bool quitting);
    void setGoUntil(double until);
    void refreshShowsGo();

    void postCue(SoundCue cue);
    void beginCountdown();
    void trainerDisconnected();
    void sendFrame();

    // The start task: validation, then the demo's countdown or the real start.
    QCoro::Task<> runSession(CancelToken token);
    QCoro::Task<Result<void>> startSession(CancelToken token);
    // The area checks of a start; fills the session's channels.
    std::optional<AppError> validateArea(QList<LightSnapshot>& snapshots);
    // The checks between the start's steps: an AppError to fail with, or none to go on.
    std::optional<AppError> startCheckpoint(const CancelToken& token) const;
    // What the start does once a real session is validated: the Bridge's part.
    QCoro::Task<Result<void>> startRealSession(CancelToken token, QList<LightSnapshot> snapshots);
    // The failure path of the start task.
    QCoro::Task<> startFailed(AppError failure);
    QCoro::Task<> cleanup(bool lightsOn, bool ownedSession, CancelToken token);
    // The Bridge's part of a cleanup: stop its streaming and put the record's lamps back.
    QCoro::Task<> restoreRecord(bool lightsOn, bool ownedSession, CancelToken token);
    void closingReset();
    void clearHealth();

    void runDemoScript(const QString& text);
    QCoro::Task<> runScriptStep(Demo::Step step);
    void perform(const Demo::Command& command);

    // --- session health and the cleanup's own report
    // Launches a look at the session's area when one is due: at most every 5 s, one at a time.
    void launchHealthCheck(double now);
    QCoro::Task<> checkHealth(QUuid generation, std::shared_ptr<HueAPI> client, QString areaID,
                              std::optional<QString> owner, CancelToken token);
    // Every text the cleanup shows goes through here, so a failed start can tell that it spoke.
    void reportCleanup(const QString& text);

    // --- given
    Clock& m_clock;
    Preferences& m_preferences;
    AppServices::Hue m_hueServices;
    SoundPlayer& m_sound;
    ProcessActivity& m_activity;
    SleepNotifier& m_sleep;
    MotionPreference& m_motion;
    QString m_dataLocation;
    QStringList m_arguments; // the program first
    int m_demoLamps;
    HueInventory m_demoInventory;
    // Cancelled first thing in the destructor: every suspended task of the controller ends there.
    CancelToken m_lifetime;

    // --- published
    Screen m_screen = Screen::setup;
    SetupItem m_setupFocus = SetupItem::bike;
    GeneratorSettings m_settings;
    bool m_soundEnabled = true;
    SessionPhase m_phase = SessionPhase::idle;
    bool m_demo = false;
    double m_demoWatts = 145;
    bool m_automaticDemo = false;
    double m_watts = 0;
    double m_brightness = 0;
    GeneratorEngine m_engine;
    int m_countdown = 3;
    RattleLevel m_rattle = RattleLevel::off;
    std::optional<double> m_poofAt;
    QString m_areaID;
    std::optional<HueResource> m_area; // follows m_areaID and inventory(): see refreshArea()
    QSet<QString> m_selectedLights;
    HueInventory m_realInventory;
    std::optional<QString> m_bridgeHost;
    bool m_hueConnected = false;
    bool m_hueBusy = false;
    bool m_reconnectingHue = false;
    QString m_pairingHost;
    std::optional<PairingState> m_pairing;
    std::optional<QString> m_hueMessage;
    std::optional<QString> m_error;
    std::optional<RecoveryRecord> m_recovery;
    bool m_recoveryFolderUnreadable = false; // the launch could not look for a record
    std::optional<QString> m_statusNote;
    qint64 m_frames = 0;

    // --- owned
    std::unique_ptr<TrainerConnection> m_trainer;
    std::unique_ptr<HueDiscovery> m_discovery;
    std::unique_ptr<HueReconnector> m_hueReconnector;
    std::unique_ptr<HueStreamer> m_streamer;
    std::shared_ptr<HueAPI> m_hue;
    PowerFilter m_filter;
    std::unique_ptr<ClockTimer> m_timer;

    // --- plain
    bool m_activityHeld = false;
    double m_lastTick = 0;
    double m_countdownUntil = 0;
    double m_goUntil = 0;
    bool m_showsGo = false;
    double m_rattleTestUntil = 0;
    std::optional<double> m_lastSample;
    double m_lastDemoSample = 0;
    double m_lastHealthCheck = 0;
    SessionHealth m_health;
    CancelToken m_healthTask;
    bool m_healthTaskRunning = false;
    // The current start or cleanup task's token; cancelling it cancels that task.
    CancelToken m_sessionTask;
    CancelToken m_pairTask;
    bool m_quitting = false;
    bool m_abandonedCleanup = false;
    bool m_stopRequested = false;
    bool m_pendingLightsOn = false;
    bool m_sessionDemo = false;
    bool m_streamingAttempted = false;
    QList<HueChannel> m_channels;
    QString m_sessionAreaID;
    std::optional<HueStreamHeader> m_sessionHeader; // made once per session; absent for an id the stream refuses
    QSet<QString> m_sessionSelection;
    QHash<std::uint8_t, RGB> m_baselineColors;
    std::vector<FrameChannel> m_frameChannels;
    HueInventory m_sessionInventory;
    // Reused by every frame, so the tick allocates nothing once a session runs.
    std::vector<HueStreamPacket::Channel> m_frame;

    Derived m_derived;

    // --- session health and the cleanup's own report
    // Set when the running (or last) cleanup put a text of its own in the banner.
    bool m_cleanupReported = false;

    // ======== Pairing, saved-Bridge reconnect, refresh, forget, lamp selection and setup focus ========

    // The pairing's limit as an uptime on the controller's clock, and the whole seconds left of it (0 when
    // no pairing runs); both follow the monotonic clock, so a step of the wall clock changes neither.
    Q_PROPERTY(double pairingUntil READ pairingUntil NOTIFY pairingChanged)
    Q_PROPERTY(int pairingSecondsLeft READ pairingSecondsLeft NOTIFY pairingSecondsLeftChanged)

public:
    static constexpr double pairingSeconds = 90;
    static constexpr double linkButtonRetrySeconds = 1.2;
    static constexpr double unreachableRetrySeconds = 1.5;
    static constexpr double bikePollSeconds = 0.5;
    static constexpr int bikePollLimit = 40;

    // Pairs the Bridge at `host` by its link button within 90 s. `name` is shown while pairing (the host
    // when absent); `expectedID` is the Bridge ID discovery found. Refused while a Bridge operation runs,
    // outside the idle phase and while quitting.
    void pair(const QString& host, const std::optional<QString>& name, const std::optional<QString>& expectedID);
    // For QML: an empty name or Bridge ID counts as none.
    Q_INVOKABLE void pair(const QString& host, const QString& name, const QString& expectedID);
    Q_INVOKABLE void cancelPairing();
    Q_INVOKABLE void cancelHueReconnect();
    Q_INVOKABLE void refreshHue();
    Q_INVOKABLE void forgetHue();
    // Selects or clears the lamp together with every lamp that shares a streaming channel with it, and
    // with those lamps' channel mates in turn.
    Q_INVOKABLE void toggleLight(const QString& lightID);
    // A new Entertainment area "Glowmill · " + the room's name from the lamps of a room or zone.
    Q_INVOKABLE void createArea(const QString& roomID);
    // Moves the setup focus on from the bike panel once the trainer link connects (checked every 0.5 s,
    // at most 40 times, while it is connecting).
    Q_INVOKABLE void advanceWhenBikeReady();

    double pairingUntil() const { return m_pairing ? m_pairingUntil : 0.0; }
    int pairingSecondsLeft() const { return m_pairingSecondsLeft; }

signals:
    void pairingSecondsLeftChanged();

private:
    // The pairing task: its outcome goes to the Bridge message unless it was cancelled.
    QCoro::Task<> runPairing(QString host, std::optional<QString> expectedID, CancelToken token);
    QCoro::Task<Result<void>> pairBridge(QString host, std::optional<QString> expectedID, CancelToken token);
    void endPairing();
    void setPairing(const std::optional<PairingState>& pairing);
    // Takes the seconds-left figure anew and arms the timer for its next change.
    void updatePairingSecondsLeft();
    QCoro::Task<> runRefresh(std::shared_ptr<HueAPI> client);
    QCoro::Task<> runForget();
    QCoro::Task<> runCreateArea(std::shared_ptr<HueAPI> client, QString name,
                                QList<HueEntertainmentArea::Member> members);
    QCoro::Task<> waitForBike();

    double m_pairingUntil = 0;
    int m_pairingSecondsLeft = 0;
    std::unique_ptr<ClockTimer> m_pairingCountdown;
};
