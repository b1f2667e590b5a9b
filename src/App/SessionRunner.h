#pragma once

#include "App/BridgeLink.h"
#include "App/DemoDriver.h"
#include "App/LampSelection.h"
#include "App/RecoveryRecord.h"
#include "App/SessionHealth.h"
#include "App/SessionPhase.h"
#include "App/SoundPlayer.h"
#include "Connections/HueStreamer/HueStreamer.h"
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Generator/GeneratorSettings.h"
#include "GeneratorCore/Hue/FrameChannel.h"
#include "GeneratorCore/Hue/HueStreamHeader.h"
#include "GeneratorCore/Hue/LightSnapshot.h"
#include "Platform/CancelToken.h"
#include "Platform/Clock.h"
#include "Platform/LifetimeWatch.h"
#include "Platform/MotionPreference.h"
#include "Platform/ProcessActivity.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One game session from start to cleanup: the start (validation of the area, the lamps' record, the
// Bridge's stream), the countdown and the round, pause and resume, the stream's health checks, the
// stop with its restoration of the lamps, and the light-recovery record a crash leaves behind.
//
// Its changes reach the controller through the host rather than as signals: the tick changes the
// engine, the brightness and the frame count every time, and a connected signal costs about as much
// as the engine's step.
class SessionRunner {
public:
    static constexpr double countdownSeconds = 3.0;
    static constexpr double pausedBrightness = 0.65;
    static constexpr double healthCheckSpacing = 5.0;
    static constexpr double lateTick = 1.0; // a tick this late interrupts the round

    // The published state that changed.
    enum class Change {
        phase,
        brightness,
        engine,
        countdown,
        poofAt,
        statusNote,
        frames,
        recovery,
        error,
    };

    // What the runner asks of the controller around it.
    struct Host {
        std::function<void(Change)> changed;
        std::function<bool()> freshPower;
        std::function<bool()> quitting;
        // The pedal rattle and the hum follow the phase and the engine.
        std::function<void()> updateRattle;
        std::function<void(SoundCue)> cue;
        // The countdown reached zero at this uptime: the round runs.
        std::function<void(double)> went;
    };

    struct Links {
        BridgeLink& bridge;
        LampSelection& lamps;
        DemoDriver& demo;
        HueStreamer& streamer;
    };

    SessionRunner(Clock& clock, ProcessActivity& activity, SoundPlayer& sound, QString dataLocation,
                  std::uint16_t streamPort, Links links, Host host);
    ~SessionRunner();
    SessionRunner(const SessionRunner&) = delete;
    SessionRunner& operator=(const SessionRunner&) = delete;
    // Ends every task now: a suspended one resumes to find its owner gone. For an owner whose
    // destructor still runs.
    void end();

    SessionPhase phase() const { return m_phase; }
    double brightness() const { return m_brightness; }
    const GeneratorEngine& engine() const { return m_engine; }
    int countdown() const { return m_countdown; }
    std::optional<double> poofAt() const { return m_poofAt; }
    const std::optional<QString>& statusNote() const { return m_statusNote; }
    qint64 frames() const { return m_frames; }
    const std::optional<RecoveryRecord>& recovery() const { return m_recovery; }
    const std::optional<QString>& error() const { return m_error; }
    void setError(const std::optional<QString>& error);
    // The current session is a demo one.
    bool demoSession() const { return m_sessionDemo; }
    // No light-recovery record is pending, in memory or at its place on disk.
    bool lampsRestored() const;

    // Start-up: the record a crashed session left, if any.
    void readRecovery();

    // Starts a session over the current selection; the controller checked that one may start.
    void start(bool demo);
    void pause(const std::optional<QString>& reason);
    void resume();
    void playAgain();
    void stop(bool lightsOn);
    // Puts the pending record's lamps back outside a session.
    void recoverLights();
    void streamFailed(const QString& description);
    // Quitting gave up waiting for the cleanup: the record stays on disk for the next launch.
    void abandon();

    // One tick of the countdown or the round at uptime `t`, `dt` after the last, with the power and the
    // settings; a late tick or stale power pauses first. Gentle effects follow the desktop's motion too.
    void advance(double t, double dt, double watts, const GeneratorSettings& settings, const MotionPreference& motion);
    // The tick's light frame and, for a real session, a health check when one is due.
    void sendFrame(double t);

private:
    template <typename Field, typename Value> void assign(Field& field, Value&& value, Change change);
    void setPhase(SessionPhase phase);
    void setBrightness(double brightness);
    void setEngine(const GeneratorEngine& engine);
    void setCountdown(int countdown);
    void setPoofAt(std::optional<double> poofAt);
    void setStatusNote(const std::optional<QString>& note);
    void setFrames(qint64 frames);
    void setRecovery(const std::optional<RecoveryRecord>& record);

    // A launch that could not look into the record's folder may have missed a record there: a real
    // start looks again first, and goes on only when the folder can be read and holds no record.
    // Otherwise it says why (in `error`) or offers the record it found.
    bool recheckRecoveryFolder();
    void beginCountdown();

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
    // Every text the cleanup shows goes through here, so a failed start can tell that it spoke.
    void reportCleanup(const QString& text);

    // Launches a look at the session's area when one is due: at most every 5 s, one at a time.
    void launchHealthCheck(double now);
    QCoro::Task<> checkHealth(QUuid generation, std::shared_ptr<HueAPI> client, QString areaID,
                              std::optional<QString> owner, CancelToken token);

    Clock& m_clock;
    ProcessActivity& m_activity;
    SoundPlayer& m_sound;
    QString m_dataLocation;
    std::uint16_t m_streamPort;
    Links m_links;
    Host m_host;

    SessionPhase m_phase = SessionPhase::idle;
    double m_brightness = 0;
    GeneratorEngine m_engine;
    int m_countdown = 3;
    std::optional<double> m_poofAt;
    std::optional<QString> m_statusNote;
    qint64 m_frames = 0;
    std::optional<RecoveryRecord> m_recovery;
    bool m_recoveryFolderUnreadable = false; // the launch could not look for a record
    std::optional<QString> m_error;

    bool m_activityHeld = false;
    double m_countdownUntil = 0;
    double m_lastHealthCheck = 0;
    SessionHealth m_health;
    CancelToken m_healthTask;
    bool m_healthTaskRunning = false;
    // The current start or cleanup task's token; cancelling it cancels that task.
    CancelToken m_sessionTask;
    bool m_abandonedCleanup = false;
    bool m_stopRequested = false;
    bool m_pendingLightsOn = false;
    bool m_sessionDemo = false;
    bool m_streamingAttempted = false;
    // Set when the running (or last) cleanup put a text of its own in the banner.
    bool m_cleanupReported = false;
    QString m_sessionAreaID;
    std::optional<HueStreamHeader> m_sessionHeader; // made once per session; absent for an id the stream refuses
    QSet<QString> m_sessionSelection;
    std::vector<FrameChannel> m_frameChannels;
    HueInventory m_sessionInventory;
    // Reused by every frame, so the tick allocates nothing once a session runs.
    std::vector<HueStreamPacket::Channel> m_frame;

    // Cancelled by the destructor: the Bridge requests end with the runner, so that no task keeps a
    // client (and the clock it uses) past it.
    CancelToken m_requests;
    LifetimeWatch::Source m_lifetime;
};
