/*
 * Runs a game session from the start request until the lamps are put back. A real start reads the
 * inventory, checks the area, saves a recovery record, asks for the stream, confirms its owner and
 * connects before the countdown; a demo goes from the area checks straight to the countdown.
 * `advance` then moves the phase on and sets the brightness that `sendFrame` sends. A failed start
 * and a stop both lead to `cleanup`, which ends in the idle phase. The coroutines share members
 * with the tick, so after a wait they check a lifetime watch before touching any of them.
 */
#include "App/SessionRunner.h"

#include "App/AssignAndNotify.h"
#include "App/LightRestore.h"
#include "App/SessionStore.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(recoveryLog, "com.tallowby.glowmill.recovery")

const QString activityReason = QStringLiteral("Keep the generator's light stream running during a session");

// Also the answer when the runner ended during a wait; `runSession` then drops it without showing
// it.
AppError cancelled()
{
    return AppError::message(QStringLiteral("The session start was cancelled."));
}

bool isStreamed(const HueResource& area)
{
    return area.status == QStringLiteral("active");
}

std::optional<QString> activeOwner(const HueResource& area)
{
    if (!area.active_streamer)
        return std::nullopt;
    return area.active_streamer->rid;
}

} // namespace

SessionRunner::SessionRunner(Clock& clock, ProcessActivity& activity, SoundPlayer& sound, QString dataLocation,
                             std::uint16_t streamPort, Links links, Host host)
    : m_clock(clock), m_activity(activity), m_sound(sound), m_dataLocation(std::move(dataLocation)),
      m_streamPort(streamPort), m_links(links), m_host(std::move(host))
{}

SessionRunner::~SessionRunner()
{
    end();
}

void SessionRunner::end()
{
    // Suspended tasks resume here and see the end before they touch anything.
    m_lifetime.end();
    // Restorations send their requests under `m_requests`, so cancelling the session token alone
    // does not cut a request short; ending the runner does.
    m_requests.cancel();
    m_sessionTask.cancel();
    m_healthTask.cancel();
}

// --- state

template <typename Field, typename Value> void SessionRunner::assign(Field& field, Value&& value, Change change)
{
    assignAndNotify(field, std::forward<Value>(value), [&] { m_host.changed(change); });
}

void SessionRunner::setPhase(SessionPhase phase)
{
    assign(m_phase, phase, Change::phase);
}

void SessionRunner::setBrightness(double brightness)
{
    assign(m_brightness, brightness, Change::brightness);
}

// Notifies directly instead of through `assign`, as `advance` does after stepping the engine in
// place.
void SessionRunner::setEngine(const GeneratorEngine& engine)
{
    m_engine = engine;
    m_host.changed(Change::engine);
}

void SessionRunner::setCountdown(int countdown)
{
    assign(m_countdown, countdown, Change::countdown);
}

void SessionRunner::setPoofAt(std::optional<double> poofAt)
{
    assign(m_poofAt, poofAt, Change::poofAt);
}

void SessionRunner::setStatusNote(const std::optional<QString>& note)
{
    assign(m_statusNote, note, Change::statusNote);
}

void SessionRunner::setFrames(qint64 frames)
{
    assign(m_frames, frames, Change::frames);
}

void SessionRunner::setRecovery(const std::optional<RecoveryRecord>& record)
{
    assign(m_recovery, record, Change::recovery);
}

void SessionRunner::setError(const std::optional<QString>& error)
{
    assign(m_error, error, Change::error);
}

// Memory and disk must both be clear. A file still at the recovery path counts as lamps owed even
// when no record was loaded from it.
bool SessionRunner::lampsRestored() const
{
    if (m_recovery)
        return false;
    // Without a place for the record none can have been left there.
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    return !path || !QFileInfo::exists(*path);
}

// --- the light-recovery record

void SessionRunner::readRecovery()
{
    // Without a data folder there is no record to find; a session start reports the missing folder.
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    if (!path)
        return;
    const SessionStore::Loaded loaded = SessionStore::load(*path);
    // Remembered for `start`, which looks at the folder again before a real session; a demo does
    // not need it.
    m_recoveryFolderUnreadable = loaded.folderUnreadable;
    if (loaded.record) {
        setRecovery(loaded.record);
    } else if (loaded.folderUnreadable) {
        qCWarning(recoveryLog, "%s", qUtf8Printable(loaded.failure->description()));
        setError(loaded.failure->description());
    } else if (loaded.failure) {
        qCWarning(recoveryLog, "Saved light recovery couldn't be read, kept as %s: %s", qUtf8Printable(loaded.setAside),
                  qUtf8Printable(loaded.failure->description()));
        setError(QStringLiteral("Saved light recovery couldn't be read: ") + loaded.failure->description());
    }
}

// True when a real start may go on. A record found now is adopted but refuses the start: the new
// session would save its own record at the same path, while the lamps in the old one are still
// owed. Without a path it returns true, because `startRealSession` reports that error itself.
bool SessionRunner::recheckRecoveryFolder()
{
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    if (!path)
        return true;
    const SessionStore::Loaded loaded = SessionStore::load(*path);
    if (loaded.folderUnreadable) {
        setError(loaded.failure->description());
        return false;
    }
    m_recoveryFolderUnreadable = false;
    setError(std::nullopt);
    if (loaded.record) {
        setRecovery(loaded.record);
        return false;
    }
    if (loaded.failure) {
        setError(QStringLiteral("Saved light recovery couldn't be read: ") + loaded.failure->description());
        return false;
    }
    return true;
}

// --- the tick's part

void SessionRunner::advance(double t, double dt, double watts, const GeneratorSettings& settings,
                            const MotionPreference& motion)
{
    // A function rather than a stored value, because the first pause changes the phase. When a
    // tick is both late and without power, the second test then fails and the note stays "Session
    // interrupted".
    const auto counting = [this] { return m_phase == SessionPhase::running || m_phase == SessionPhase::countdown; };
    if (dt > lateTick && counting())
        pause(QStringLiteral("Session interrupted"));
    if (!m_sessionDemo && counting() && !m_host.freshPower())
        pause(QStringLiteral("Lost your bike's power signal"));

    if (m_phase == SessionPhase::countdown) {
        // Rounds the time left up: 2.3 s shows 3, 2.0 s shows 2 and 0.4 s shows 1. At or past the
        // deadline the rounding gives 0 or less, so the lower bound keeps 1 on show for the tick
        // that ends the countdown.
        const int left = std::max(1, static_cast<int>(std::ceil(m_countdownUntil - t)));
        if (left != m_countdown) {
            setCountdown(left);
            m_host.cue(SoundCue::tick);
        }
        setBrightness(0);
        if (t >= m_countdownUntil) {
            setPhase(SessionPhase::running);
            m_host.went(t);
        }
    }

    // Tested separately, not as an else of the countdown: the tick that ends the countdown also
    // takes the first engine step.
    if (m_phase == SessionPhase::running) {
        // Kept to tell a change from a lasting state: a generator that stays blown for many ticks
        // sounds and marks its poof once.
        const GeneratorCondition before = m_engine.condition;
        // The two sines swing by at most 0.3 and 0.2 around 0.5, so the sum stays within 0 to 1.
        const double flicker = 0.5 + 0.3 * std::sin(13 * t) + 0.2 * std::sin(29 * t);
        // A copy, so that reduced motion can switch gentle effects on for this step without
        // altering the player's settings. It can't switch off what the settings ask for.
        GeneratorSettings stepping = settings;
        stepping.gentleEffects = settings.gentleEffects || motion.reduceMotion();
        m_engine.step(watts, dt, stepping, flicker);
        m_host.changed(Change::engine);
        setBrightness(m_engine.brightness);
        if (m_engine.condition != before) {
            if (m_engine.condition == GeneratorCondition::blown) {
                setPoofAt(t);
                m_host.cue(SoundCue::poof);
            } else if (m_engine.condition == GeneratorCondition::complete) {
                m_host.cue(SoundCue::win);
            }
        }
        if (m_engine.finished()) {
            setPhase(SessionPhase::result);
            m_sound.stopSoon();
        }
    }
}

// Paused and finished sessions go on sending frames at the brightness last set, and their health
// checks continue with them. In the other phases there is nothing to stream.
void SessionRunner::sendFrame(double t)
{
    switch (m_phase) {
    case SessionPhase::countdown:
    case SessionPhase::running:
    case SessionPhase::paused:
    case SessionPhase::result:
        break;
    default:
        return;
    }
    // A demo has no streamer to count for it, so each tick counts as one frame.
    if (m_sessionDemo) {
        setFrames(m_frames + 1);
        return;
    }
    m_frame.clear();
    const RGB lit = RGB::warm.scaled(m_brightness);
    // The stream covers the whole area, so channels without chosen lamps need a colour as well:
    // they get their baseline, while the chosen ones share one warm tone scaled by the brightness.
    for (const FrameChannel& channel : m_frameChannels)
        m_frame.emplace_back(channel.id, channel.selected ? lit : channel.baseline);
    if (m_sessionHeader)
        m_links.streamer.send(*m_sessionHeader, m_frame);
    setFrames(m_links.streamer.sentFrames());
    launchHealthCheck(t);
}

// --- pause and failures

void SessionRunner::pause(const std::optional<QString>& reason)
{
    // Only a counting or running session can be paused, so a later call in the same tick cannot
    // replace the first reason.
    if (m_phase != SessionPhase::running && m_phase != SessionPhase::countdown)
        return;
    setPhase(SessionPhase::paused);
    setBrightness(pausedBrightness);
    setStatusNote(reason);
    m_host.updateRattle();
}

void SessionRunner::streamFailed(const QString& description)
{
    // While starting, a failure is reported by the start itself, and while stopping the stream is
    // being closed anyway. A finished round keeps its phase and brightness below, so the result
    // stays on show and only the note and error are added.
    if (m_phase == SessionPhase::idle || m_phase == SessionPhase::starting || m_phase == SessionPhase::stopping)
        return;
    if (m_phase != SessionPhase::result) {
        setPhase(SessionPhase::paused);
        setBrightness(pausedBrightness);
    }
    setStatusNote(QStringLiteral("Light connection lost"));
    setError(description);
    m_host.updateRattle();
}

// --- session start

void SessionRunner::start(bool demo)
{
    if (!demo && m_recoveryFolderUnreadable && !recheckRecoveryFolder())
        return;
    setPhase(SessionPhase::starting);
    m_stopRequested = false;
    m_pendingLightsOn = false;
    m_sessionDemo = demo;
    m_activity.begin(activityReason);
    m_activityHeld = true;
    setEngine(GeneratorEngine());
    setBrightness(0);
    setStatusNote(std::nullopt);
    setError(std::nullopt);
    setFrames(0);
    m_streamingAttempted = false;
    // The choice is copied once. Later steps use these session fields, so picking other lamps or
    // another area during the session doesn't change what is streamed or restored.
    m_sessionSelection = m_links.lamps.lights();
    m_sessionAreaID = m_links.lamps.areaID();
    m_sessionHeader = HueStreamHeader::forArea(m_sessionAreaID);
    // A fresh generation makes late answers to an earlier session's health checks count for
    // nothing.
    m_health = SessionHealth{QUuid::createUuid(), 0};
    m_lastHealthCheck = 0;
    m_sessionTask = CancelToken();
    // Not awaited: a QCoro task starts running at once and carries on by itself after its first
    // suspension. The phase and flags above must therefore be set before this call.
    runSession(m_sessionTask);
}

// Asked again after waits, since the player may have stopped or the power may have ceased
// meanwhile. `m_stopRequested` is needed beside the token because `stop` leaves the token
// uncancelled once streaming was attempted. Cancellation is tested first, so a deliberate stop
// isn't reported as lost power.
std::optional<AppError> SessionRunner::startCheckpoint(const CancelToken& token) const
{
    if (token.isCancelled() || m_stopRequested || m_host.quitting())
        return cancelled();
    if (!m_host.freshPower())
        return AppError::message(QStringLiteral("Bike power stopped arriving. Pedal and try again."));
    return std::nullopt;
}

QCoro::Task<> SessionRunner::runSession(CancelToken token)
{
    const LifetimeWatch alive = m_lifetime.watch();
    const Result<void> outcome = co_await startSession(token);
    // Success needs no further step: the start has already begun the countdown.
    if (alive.expired() || outcome)
        co_return;
    co_await startFailed(outcome.error());
}

QCoro::Task<Result<void>> SessionRunner::startSession(CancelToken token)
{
    const LifetimeWatch alive = m_lifetime.watch();
    if (m_sessionDemo) {
        m_sessionInventory = m_links.demo.inventory();
    } else {
        const std::shared_ptr<HueAPI> client = m_links.bridge.client();
        if (!client)
            co_return AppError::message(QStringLiteral("Connect to Hue first."));
        const Result<HueInventory> fetched = co_await client->inventory(token);
        if (alive.expired())
            co_return cancelled();
        if (!fetched)
            co_return fetched.error();
        m_sessionInventory = *fetched;
        m_links.bridge.setInventory(*fetched);
    }

    QList<LightSnapshot> snapshots;
    if (const std::optional<AppError> invalid = validateArea(snapshots))
        co_return *invalid;

    if (m_sessionDemo) {
        if (const std::optional<AppError> stopped = startCheckpoint(token))
            co_return *stopped;
        beginCountdown();
        co_return Result<void>::success();
    }
    co_return co_await startRealSession(token, std::move(snapshots));
}

// Checks the session's area against the inventory just read and returns the first objection. Only
// when all checks pass does it fill `snapshots` and the frame channels, so a refused start carries
// no half-built list into the recovery record.
std::optional<AppError> SessionRunner::validateArea(QList<LightSnapshot>& snapshots)
{
    const std::optional<HueResource> found = m_sessionInventory.area(m_sessionAreaID);
    if (!found || !found->channels || found->channels->isEmpty())
        return AppError::message(
            QStringLiteral("This Entertainment area has no streaming channels. Refresh your lamps."));
    if (isStreamed(*found))
        return AppError::message(
            QStringLiteral("This Entertainment area is already in use. Stop Hue Sync or the other app first."));
    const QSet<QString> areaLamps = m_sessionInventory.lightIDs(m_sessionAreaID);
    // A subset test: with lamps A and B chosen, an area that now holds only A is refused.
    if (!areaLamps.contains(m_sessionSelection))
        return AppError::message(QStringLiteral("Your lamps changed. Pick them again."));

    const QList<HueChannel>& channels = *found->channels;
    for (const HueChannel& channel : channels) {
        const QSet<QString> lamps = m_sessionInventory.lightIDs(channel);
        if (lamps.isEmpty() || channel.channel_id < 0 || channel.channel_id > 255)
            return AppError::message(
                QStringLiteral("An Entertainment channel couldn't be matched to its lamps. Refresh the area in Hue."));
        // A channel carries one colour for all its lamps. If it drives A and B and only A is
        // chosen, `any` is true but the selection lacks B, so the start is refused; with both or
        // neither chosen it passes.
        const bool any = lamps.intersects(m_sessionSelection);
        if (any && !m_sessionSelection.contains(lamps))
            return AppError::message(
                QStringLiteral("Some lamps share a streaming channel. Select all of them, or none."));
    }

    // Every lamp of the area is captured, not just the chosen ones, because the stream takes over
    // the whole area.
    for (const HueResource& light : m_sessionInventory.lights()) {
        if (areaLamps.contains(light.id))
            snapshots.append(LightSnapshot::fromLight(light));
    }

    m_frameChannels = FrameChannel::ofArea(channels, m_sessionInventory, snapshots, m_sessionSelection);
    m_frame.reserve(m_frameChannels.size());
    return std::nullopt;
}

QCoro::Task<Result<void>> SessionRunner::startRealSession(CancelToken token, QList<LightSnapshot> snapshots)
{
    const LifetimeWatch alive = m_lifetime.watch();
    const std::shared_ptr<HueAPI> client = m_links.bridge.client();
    if (!client || !client->credentials())
        co_return AppError::message(QStringLiteral("Pair with Hue first."));
    const HueCredentials credentials = *client->credentials();

    // The answer names this application's id on the Bridge. It goes into the record as owner and
    // is later compared with the area's active streamer to tell our stream from another's.
    const Result<HueResponse> identity =
        co_await client->response(QStringLiteral("/auth/v1"), "GET", std::nullopt, true, token);
    if (alive.expired())
        co_return cancelled();
    if (!identity)
        co_return identity.error();
    const Result<QString> applicationID = HueAPI::applicationID(*identity);
    if (!applicationID)
        co_return applicationID.error();
    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;

    const RecoveryRecord record{credentials.bridgeID, m_sessionAreaID, *applicationID, std::move(snapshots)};
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    if (!path)
        co_return path.error();
    // The record must be on disk before the Bridge is asked to stream. If the program ended after
    // that request without a saved record, nothing would tell the next run which lamp states to
    // put back.
    if (const Result<void> saved = SessionStore::save(record, *path); !saved)
        co_return AppError::message(saved.error().description() +
                                    QStringLiteral(" The session didn't start, and no lamp was changed."));
    setRecovery(record);
    // A refusal here leaves `m_streamingAttempted` false, so the cleanup deletes the new record
    // instead of writing to the lamps.
    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;

    // Set before the request, not after its answer: a request that fails may still have reached
    // the Bridge, so from here on the cleanup has to restore. It also makes `stop` let the request
    // finish.
    m_streamingAttempted = true;
    const Result<void> streaming = co_await client->setStreaming(m_sessionAreaID, true, token);
    if (alive.expired())
        co_return cancelled();
    if (!streaming)
        co_return streaming.error();

    const AppError notAssigned = AppError::message(QStringLiteral(
        "Hue didn't assign this Entertainment area to this app. Stop the other sync session and try again."));
    // Looks at most three times, at attempts 0, 1 and 2, with two waits of 0.2 s between them.
    // Only an active area whose streamer is this application ends the loop in success.
    for (int attempt = 0;; ++attempt) {
        if (const std::optional<AppError> stopped = startCheckpoint(token))
            co_return *stopped;
        // A fresh named token each pass: GCC 12 at -O2 can copy a by-value argument made inside a
        // co_await in a loop from a stale stack slot when its source outlives the loop.
        CancelToken lookup = token;
        const Result<std::optional<HueResource>> looked =
            co_await client->entertainmentArea(m_sessionAreaID, std::move(lookup));
        if (alive.expired())
            co_return cancelled();
        if (!looked)
            co_return looked.error();
        const std::optional<HueResource>& area = *looked;
        if (area && isStreamed(*area) && record.mayStop(activeOwner(*area)))
            break;
        // Another owner, or an empty id on either side: no point in asking again. This application named
        // but the area not yet active, or no streamer yet, may still settle.
        if (area && area->active_streamer && !record.mayStop(activeOwner(*area)))
            co_return notAssigned;
        if (attempt == 2)
            co_return notAssigned;
        CancelToken pace = token;
        const bool waited = co_await m_clock.wait(0.2, std::move(pace));
        if (alive.expired())
            co_return cancelled();
        if (!waited)
            co_return cancelled();
    }

    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;
    // The connection takes no token. A stop meanwhile acts through `m_links.streamer.stop()` and
    // `m_stopRequested`, which the checkpoint after the wait sees even if the connection was made.
    const Result<void> connected = co_await m_links.streamer.connect(credentials, *applicationID, m_streamPort);
    if (alive.expired())
        co_return cancelled();
    if (!connected)
        co_return connected.error();
    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;
    beginCountdown();
    co_return Result<void>::success();
}

QCoro::Task<> SessionRunner::startFailed(AppError failure)
{
    const LifetimeWatch alive = m_lifetime.watch();
    // After `abandon` no restoration is begun from here, and the recovery record stays for a later
    // one.
    if (m_abandonedCleanup)
        co_return;
    std::optional<QString> message;
    // Decided before the cleanup, because `closingReset` clears `m_stopRequested` and a stop the
    // player asked for would then show up as an error.
    if (!m_stopRequested && !m_host.quitting())
        message = failure.description();
    // The cleanup runs as a task of its own: a cancelled start does not cancel the restoration.
    m_sessionTask = CancelToken();
    co_await cleanup(m_pendingLightsOn, true, m_sessionTask);
    if (alive.expired())
        co_return;
    // The cleanup's own text says the lamps are still in game mode or the record is kept: the player
    // must read that, not the reason the start failed.
    if (message && m_phase == SessionPhase::idle && !m_cleanupReported)
        setError(message);
}

// --- countdown, stop and cleanup

void SessionRunner::beginCountdown()
{
    setPoofAt(std::nullopt);
    m_countdownUntil = m_clock.now() + countdownSeconds;
    setCountdown(3);
    setPhase(SessionPhase::countdown);
    // `advance` sounds a cue only when the number changes, so the first number's cue is given
    // here.
    m_host.cue(SoundCue::tick);
}

void SessionRunner::resume()
{
    if (m_phase != SessionPhase::paused)
        return;
    if (!m_host.freshPower()) {
        setError(QStringLiteral("Pedal first, then resume."));
        return;
    }
    if (!m_sessionDemo && !m_links.streamer.connected()) {
        setError(QStringLiteral("The light connection stopped. Stop and start again."));
        return;
    }
    setStatusNote(std::nullopt);
    // The engine is kept, so the round goes on from where it was paused after a new countdown;
    // `playAgain` replaces the engine first.
    beginCountdown();
}

void SessionRunner::playAgain()
{
    if (m_phase != SessionPhase::result || !m_host.freshPower())
        return;
    if (!m_sessionDemo && !m_links.streamer.connected()) {
        setError(QStringLiteral("The light connection stopped. Stop and start again."));
        return;
    }
    setEngine(GeneratorEngine());
    beginCountdown();
}

void SessionRunner::stop(bool lightsOn)
{
    switch (m_phase) {
    case SessionPhase::idle:
    case SessionPhase::stopping:
        return;
    case SessionPhase::starting:
        // No cleanup is started here, because the start task is still under way. It fails at its
        // next checkpoint or request, and `startFailed` then runs the one cleanup with the
        // `lightsOn` choice kept here. The phase set below turns a second stop into a no-op.
        m_stopRequested = true;
        m_pendingLightsOn = lightsOn;
        setPhase(SessionPhase::stopping);
        // Once the Bridge was asked to stream, its answer is awaited: the cleanup must know the outcome.
        if (!m_streamingAttempted)
            m_sessionTask.cancel();
        m_links.streamer.stop();
        m_host.updateRattle();
        return;
    default:
        setPhase(SessionPhase::stopping);
        m_host.updateRattle();
        m_sessionTask = CancelToken();
        cleanup(lightsOn, true, m_sessionTask);
        return;
    }
}

void SessionRunner::recoverLights()
{
    setPhase(SessionPhase::stopping);
    m_sessionTask = CancelToken();
    // Not an owned session: the record is restored although this session never asked for
    // streaming, even after a demo, and every lamp gets its captured state.
    cleanup(false, false, m_sessionTask);
}

// Gives up without waiting for the lamps. Cancelling the token lets a restoration under way stop
// after its current lamp and keep the rest in the record, while the flag keeps a failing start
// from beginning a new one.
void SessionRunner::abandon()
{
    m_abandonedCleanup = true;
    m_sessionTask.cancel();
    m_links.streamer.stop();
    clearHealth();
}

void SessionRunner::clearHealth()
{
    m_health = SessionHealth();
    m_healthTask.cancel();
    // Reset here because a cancelled check no longer matches the generation and leaves the flag
    // alone; a flag left set would block the next session's checks.
    m_healthTaskRunning = false;
}

QCoro::Task<> SessionRunner::cleanup(bool lightsOn, bool ownedSession, CancelToken token)
{
    const LifetimeWatch alive = m_lifetime.watch();
    m_cleanupReported = false;
    setPhase(SessionPhase::stopping);
    // The stream is stopped before the lamps are written, so that no later frame competes with the
    // restored states.
    m_links.streamer.stop();
    clearHealth();

    // A demo touches no real lamp, so ending one leaves a record from an earlier real session as
    // it is.
    if (!(m_sessionDemo && ownedSession) && m_recovery) {
        if (ownedSession && !m_streamingAttempted) {
            // The Bridge was never asked to stream: no lamp changed, the record is not needed.
            const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
            const Result<void> cleared = path ? SessionStore::clear(*path) : Result<void>(path.error());
            if (cleared)
                setRecovery(std::nullopt);
            else
                reportCleanup(QStringLiteral("Couldn't clear the unused recovery record: ") +
                              cleared.error().description());
        } else {
            co_await restoreRecord(lightsOn, ownedSession, token);
            if (alive.expired())
                co_return;
        }
    }
    closingReset();
}

QCoro::Task<> SessionRunner::restoreRecord(bool lightsOn, bool ownedSession, CancelToken token)
{
    const LifetimeWatch alive = m_lifetime.watch();
    // A copy, because `m_recovery` can be replaced while the restoration is suspended.
    const RecoveryRecord record = *m_recovery;
    const std::shared_ptr<HueAPI> client = m_links.bridge.client();
    // Lamp ids have meaning only on the Bridge that issued them, so another Bridge, or none,
    // leaves the record untouched. The ids are compared without regard to letter case.
    if (!client || !client->credentials() ||
        client->credentials()->bridgeID.compare(record.bridgeID, Qt::CaseInsensitive) != 0) {
        reportCleanup(QStringLiteral("Reconnect to the original Hue Bridge to restore its lights."));
        co_return;
    }
    // The selection belongs to the session just played; a record recovered later gets its captured
    // states instead.
    const QSet<QString> leftOn = lightsOn && ownedSession ? m_sessionSelection : QSet<QString>();
    const LightRestore::Outcome outcome =
        co_await LightRestore::restore(client, record, leftOn, SessionStore::recoveryURL(m_dataLocation), m_clock,
                                       m_requests, token, m_lifetime.watch());
    if (alive.expired() || outcome.ended)
        co_return;
    // When all lamps are back, `remaining` is empty and this clears the record in memory as well.
    if (outcome.recordChanged)
        setRecovery(outcome.remaining);
    if (outcome.report)
        reportCleanup(*outcome.report);
    if (!outcome.recordChanged)
        co_return;

    const Result<HueInventory> after = co_await client->inventory(m_requests);
    if (alive.expired())
        co_return;
    // If the second read fails, the inventory read before the restoration stands in; the outcome
    // carries it whenever the record changed.
    m_links.bridge.setInventory(after ? *after : *outcome.before);
}

void SessionRunner::closingReset()
{
    setPhase(SessionPhase::idle);
    setBrightness(0);
    setEngine(GeneratorEngine());
    setPoofAt(std::nullopt);
    m_frameChannels.clear();
    m_stopRequested = false;
    m_streamingAttempted = false;
    m_host.updateRattle();
    m_sound.setLevels(0, 0);
    m_sound.stopSoon();
    // `recoverLights` arrives here without having begun an activity, so the flag keeps each end
    // paired with a begin.
    if (m_activityHeld) {
        m_activity.end();
        m_activityHeld = false;
    }
}

void SessionRunner::reportCleanup(const QString& text)
{
    // Tells `startFailed` to leave this text in place instead of covering it with the reason the
    // start failed.
    m_cleanupReported = true;
    setError(text);
}

// --- session health

void SessionRunner::launchHealthCheck(double now)
{
    const std::shared_ptr<HueAPI>& client = m_links.bridge.client();
    // Checks never overlap and are more than `healthCheckSpacing` apart, although this is called
    // with every real frame.
    if (now - m_lastHealthCheck <= healthCheckSpacing || m_healthTaskRunning || !m_links.streamer.connected() ||
        !client || !m_health.generation)
        return;
    m_lastHealthCheck = now;
    m_healthTask = CancelToken();
    m_healthTaskRunning = true;
    std::optional<QString> owner;
    if (m_recovery)
        owner = m_recovery->ownerID;
    checkHealth(*m_health.generation, client, m_sessionAreaID, owner, m_healthTask);
}

QCoro::Task<> SessionRunner::checkHealth(QUuid generation, std::shared_ptr<HueAPI> client, QString areaID,
                                         std::optional<QString> owner, CancelToken token)
{
    const LifetimeWatch alive = m_lifetime.watch();
    const Result<std::optional<HueResource>> looked = co_await client->entertainmentArea(areaID, token);
    if (alive.expired())
        co_return;
    if (looked) {
        const bool over = m_phase == SessionPhase::idle || m_phase == SessionPhase::stopping;
        if (!token.isCancelled() && m_health.accepts(generation) && !over) {
            m_health.succeeded(generation);
            const std::optional<HueResource>& area = *looked;
            // An answer that shows the area inactive or owned by another ends the stream at once.
            // Without an expected owner the area also counts as lost.
            const bool healthy = area && isStreamed(*area) && owner && area->active_streamer &&
                                 area->active_streamer->rid.toLower() == owner->toLower();
            if (!healthy) {
                m_links.streamer.stop();
                streamFailed(QStringLiteral("Hue stopped or reassigned this area. Stop and start again."));
            }
        }
    } else if (!token.isCancelled() && m_health.failed(generation)) {
        m_links.streamer.stop();
        streamFailed(QStringLiteral("Hue stopped responding. Scoring is paused. Stop and reconnect to the Bridge."));
    }
    // Only the current generation may clear the flag. An answer from an earlier session would
    // otherwise allow a second check beside the one now running.
    if (m_health.accepts(generation))
        m_healthTaskRunning = false;
}
