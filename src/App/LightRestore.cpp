/*
 * Puts saved lamps back on the Bridge in one coroutine: it reads the inventory, stops the recorded
 * area's stream if that is active and may be stopped, writes the lamps one by one, then clears the
 * recovery record or saves it with the lamps still owed. The stored record is touched only at the
 * end, so an earlier failure leaves it for a retry. `requests` goes to the Bridge calls, while
 * `token` ends the lamp loop early. After an await the lifetime watch is checked before anything
 * else, and an expired one ends the run.
 */
#include "App/LightRestore.h"

#include "App/SessionStore.h"
#include "GeneratorCore/Hue/LightSnapshot.h"

namespace LightRestore {

namespace {

std::optional<QString> activeOwner(const HueResource& area)
{
    if (!area.active_streamer)
        return std::nullopt;
    return area.active_streamer->rid;
}

Outcome keptForRetry(const AppError& failure)
{
    Outcome kept;
    kept.report = QStringLiteral("Light recovery is saved for retry. ") + failure.description();
    return kept;
}

Outcome ended()
{
    Outcome outcome;
    outcome.ended = true;
    return outcome;
}

} // namespace

// The record, tokens and lamp set are taken by value so that they live in the coroutine across its
// suspensions. The clock is a reference, reached only after a lifetime check.
QCoro::Task<Outcome> restore(std::shared_ptr<HueAPI> client, RecoveryRecord record, QSet<QString> lightsOn,
                             Result<QString> recordPath, Clock& clock, CancelToken requests, CancelToken token,
                             LifetimeWatch alive)
{
    const Result<HueInventory> before = co_await client->inventory(requests);
    if (alive.expired())
        co_return ended();
    if (!before)
        co_return keptForRetry(before.error());
    const std::optional<HueResource> area = before->area(record.areaID);
    if (area && area->status == QStringLiteral("active")) {
        const std::optional<QString> owner = activeOwner(*area);
        if (!record.mayStop(owner)) {
            // With either owner unknown, the refusal may pass, so the message says to wait; with
            // both known, the stream is reported as another app's.
            if (!record.ownerID || !owner)
                co_return keptForRetry(AppError::message(QStringLiteral(
                    "The Bridge hasn't confirmed this stream's owner. Wait a moment, or stop any other Hue sync "
                    "session, then try restoring your saved lights again.")));
            co_return keptForRetry(
                AppError::message(QStringLiteral("This area's stream belongs to another app. Stop "
                                                 "its sync session, then restore your saved lights.")));
        }
        // No lamp is written until the stop has succeeded; a failed stop keeps the whole record.
        const Result<void> stopped = co_await client->setStreaming(record.areaID, false, requests);
        if (alive.expired())
            co_return ended();
        if (!stopped)
            co_return keptForRetry(stopped.error());
    }

    // A lamp deleted from the Bridge since the record was written has nothing left to restore. Only the
    // Bridge's own word counts: it answers that it has no such light, and its list has none either.
    QSet<QString> listed;
    for (const HueResource& light : before->lights())
        listed.insert(light.id);
    QList<LightSnapshot> failed;
    qsizetype gone = 0;
    for (qsizetype i = 0; i < record.lights.size(); ++i) {
        const LightSnapshot& snapshot = record.lights[i];
        const QJsonObject body =
            lightsOn.contains(snapshot.id) ? LightSnapshot::lightsOnRestoration() : snapshot.restoration();
        // An id that gives no valid path counts as this lamp's failure and does not end the run,
        // so the other lamps still get their turn.
        const Result<QString> path = HueAPI::resourcePath(QStringLiteral("light"), snapshot.id);
        // No co_await inside a conditional expression: GCC 12 destroys its result twice.
        Result<HueAPI::Updated> written = HueAPI::Updated::done;
        // A fresh named token each pass: GCC 12 at -O2 can copy a by-value argument made inside a
        // co_await in a loop from a stale stack slot when its source outlives the loop.
        CancelToken request = requests;
        if (path)
            written = co_await client->updateIfFound(*path, body, std::move(request));
        else
            written = path.error();
        if (alive.expired())
            co_return ended();
        // A "not found" for a lamp that the inventory did list is contradictory, so that lamp is
        // kept for retry rather than dropped.
        if (written && *written == HueAPI::Updated::notFound && !listed.contains(snapshot.id))
            ++gone;
        else if (!written || *written == HueAPI::Updated::notFound)
            failed.append(snapshot);
        // The current lamp is already sorted, so only those after it are added untried: a cancel
        // seen at index 1 of 5 keeps lamps 2, 3 and 4. A cancel during the pause below is noticed
        // only after the next lamp's write.
        if (token.isCancelled()) {
            failed.append(record.lights.mid(i + 1));
            break;
        }
        CancelToken pace = token;
        // Spaces the writes to at most eight a second; ten lamps take at least 1.25 s, as the last
        // is followed by a pause too.
        co_await clock.wait(0.125, std::move(pace));
        if (alive.expired())
            co_return ended();
    }

    // The path is needed only from here on, so lamps are written even when it could not be found.
    if (!recordPath)
        co_return keptForRetry(recordPath.error());
    const QString skipped =
        gone == 0   ? QString()
        : gone == 1 ? QStringLiteral("1 lamp no longer exists on the Bridge and was skipped.")
                    : QString::number(gone) + QStringLiteral(" lamps no longer exist on the Bridge and were skipped.");
    Outcome outcome;
    // This is the inventory read before the stream was stopped and the lamps written, not their
    // state now.
    outcome.before = *before;
    outcome.recordChanged = true;
    if (failed.isEmpty()) {
        if (const Result<void> cleared = SessionStore::clear(*recordPath); !cleared)
            co_return keptForRetry(cleared.error());
        if (gone > 0)
            outcome.report = skipped;
    } else {
        // The Bridge, area and owner are carried over unchanged, so a retry makes the same owner
        // check for fewer lamps.
        const RecoveryRecord remaining{record.bridgeID, record.areaID, record.ownerID, failed};
        if (const Result<void> saved = SessionStore::save(remaining, *recordPath); !saved)
            co_return keptForRetry(saved.error());
        outcome.remaining = remaining;
        const qsizetype n = failed.size();
        // With one lamp gone and two failed, the text is the skipped sentence, a space, then "2
        // lamps couldn't be restored."
        outcome.report = (gone > 0 ? skipped + QLatin1Char(' ') : QString()) + QString::number(n) +
                         QStringLiteral(" lamp") + (n == 1 ? QString() : QStringLiteral("s")) +
                         QStringLiteral(" couldn't be restored. Try again when they're reachable.");
    }
    co_return outcome;
}

} // namespace LightRestore
