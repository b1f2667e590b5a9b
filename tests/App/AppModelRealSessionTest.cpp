/*
 * Drives whole light sessions through the controller, from start or recovery to the cleanup, and
 * checks what reaches the Bridge, the light stream and the disk. A start asks for the
 * application's identity, saves the recovery record, asks the Bridge to stream and then opens the
 * stream; a stop undoes this and deletes the record once the lamps are settled. Fault tests
 * interrupt that path with held replies, full disks, unreadable folders and missing lamps. Routes
 * decide the Bridge's replies and its request log is the evidence. Waits for sockets use real
 * time, while pauses, countdowns and timeouts need the virtual clock to be moved.
 */
#include "App/SessionStore.h"
#include "AppModelRig.h"
#include "support/FakeHueHome.h"
#include "support/FilePermissionsHold.h"
#include "support/LoopbackBridge.h"
#include "support/TinyDisk.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>

namespace {

const QByteArray areaID = "1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6"; // the fixture's one area
// Starting and stopping the stream are both a PUT to this path and differ by the action in the
// body. One such request therefore means started, and two mean started and stopped.
const QByteArray areaPath = "/clip/v2/resource/entertainment_configuration/" + areaID;

// A session against a fake Bridge on loopback and a DTLS peer for the light stream: the controller's
// real start, its frames and its stop, with virtual time for the controller and real time for the
// sockets.
class AppModelRealSession : public ::testing::Test, public AppModelRig, public LoopbackBridge {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startBridge());
        routeStreamingArea();
        ASSERT_TRUE(startStream());
        // The port is known only once the DTLS peer is up, and it must be set before launch().
        streamPort = dtls->port();

        const std::optional<HueInventory> inventory = readFixtureInventory();
        ASSERT_TRUE(inventory);
        savedConnection = pairedConnection(clock, *inventory);
        ASSERT_TRUE(savedConnection);
    }

    // A request still in flight resumes from the event loop once its client is gone, and still uses the
    // clock then: let it, while this fixture's clock lives.
    void TearDown() override
    {
        model.reset();
        savedConnection.reset();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // The fixture's resources with its area streamed by this application.
    static QByteArray streamingResources()
    {
        QFile fixture(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        QJsonObject reply = QJsonDocument::fromJson(fixture.readAll()).object();
        QJsonArray data = reply.value("data").toArray();
        // The loop variable is a reference into the array, so assigning to it changes data in
        // place. The object taken from it is a copy and has to be assigned back.
        for (QJsonValueRef entry : data) {
            QJsonObject resource = entry.toObject();
            if (resource.value("type") == "entertainment_configuration") {
                resource.insert("status", "active");
                // The streamer is the same application ID that the recovery record names as its
                // owner, so the area shows as streaming for this application when the cleanup
                // reads it.
                resource.insert("active_streamer",
                                QJsonObject{{"rid", FakeHueBridge::applicationID}, {"rtype", "auth_v1"}});
                entry = resource;
            }
        }
        reply.insert("data", data);
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }

    // Waits in real time for the sockets, moving virtual time a little at a time so the controller's
    // paced waits run too.
    template <typename Done> bool settle(Done done)
    {
        return QTest::qWaitFor(
            [&] {
                if (!done())
                    run(0.005);
                return done();
            },
            20000);
    }
};

TEST_F(AppModelRealSession, StartsStreamsLosesPowerAndPutsTheLampBack)
{
    AppModel& m = launch();
    ASSERT_TRUE(m.hueConnected());
    ASSERT_EQ(m.areaID(), QString::fromLatin1(areaID));
    ASSERT_EQ(m.selectedLights().size(), 1);
    connectTrainer();
    pedal(150);
    ASSERT_TRUE(m.canStart());

    m.start();
    EXPECT_EQ(m.phase(), SessionPhase::starting);
    // Virtual time stands still here, so the whole start up to the countdown depends on replies
    // alone and not on a pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.phase() != SessionPhase::starting; }, 20000));
    ASSERT_EQ(m.phase(), SessionPhase::countdown) << m.errorText().toStdString();

    // The record is on disk, owned by this application, before the Bridge streams.
    ASSERT_TRUE(m.recovery());
    EXPECT_EQ(m.recovery()->ownerID, QString::fromLatin1(FakeHueBridge::applicationID));
    EXPECT_EQ(m.recovery()->lights.size(), 1);
    EXPECT_TRUE(QFile::exists(recoveryPath()));
    ASSERT_EQ(bridge->requests("PUT", areaPath).size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(bridge->requests("PUT", areaPath)[0].body).object().value("action"), "start");
    EXPECT_TRUE(m.streamer().connected());
    EXPECT_FALSE(m.canStart()) << "a pending record refuses a second real session";

    // Frames go out at the tick rate while the trainer keeps sending.
    for (int i = 0; i < 4; ++i) {
        run(1);
        pedal(150);
    }
    EXPECT_EQ(m.phase(), SessionPhase::running);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The peer reads its datagrams only when it is asked to, so the condition pumps it on
            // each poll before it looks for frames.
            dtls->processPending();
            return !dtls->frames().isEmpty();
        },
        20000));
    EXPECT_GT(m.frames(), 0);

    // The trainer goes quiet: the session pauses and stops scoring.
    run(2.9);
    EXPECT_EQ(m.phase(), SessionPhase::running);
    run(0.2);
    EXPECT_EQ(m.phase(), SessionPhase::paused);
    EXPECT_EQ(m.statusNote(), "Lost your bike's power signal");
    const double elapsed = m.engine().elapsed;
    run(1);
    EXPECT_EQ(m.engine().elapsed, elapsed);
    // Without a fresh power reading, resuming is refused with a text and the session stays paused.
    m.resume();
    EXPECT_EQ(m.error(), "Pedal first, then resume.");
    EXPECT_EQ(m.phase(), SessionPhase::paused);

    // Stop: the stream ends, the Bridge stops streaming, the lamp gets its own state back, the record goes.
    const RecoveryRecord record = *m.recovery();
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(streamingResources()));
    m.stop(false);
    // Checked before any event is processed: the light stream closes within stop() itself, and the
    // requests to the Bridge follow.
    EXPECT_FALSE(m.streamer().connected());
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_FALSE(m.recovery());
    EXPECT_FALSE(QFile::exists(recoveryPath()));
    const QList<FakeHueBridge::Request> areaWrites = bridge->requests("PUT", areaPath);
    ASSERT_EQ(areaWrites.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(areaWrites[1].body).object().value("action"), "stop");
    const QList<FakeHueBridge::Request> restores = [&] {
        QList<FakeHueBridge::Request> found;
        for (const FakeHueBridge::Request& r : bridge->requests())
            if (r.method == "PUT" && r.path.startsWith("/clip/v2/resource/light/"))
                found.append(r);
        return found;
    }();
    ASSERT_EQ(restores.size(), 1);
    EXPECT_EQ(restores[0].path, "/clip/v2/resource/light/" + record.lights[0].id.toUtf8());
    // The body is what the snapshot taken at the start yields, so the lamp gets its earlier state
    // and not a general default.
    EXPECT_EQ(QJsonDocument::fromJson(restores[0].body).object(), record.lights[0].restoration());
    EXPECT_FALSE(activity.held);
    EXPECT_EQ(m.error(), "Pedal first, then resume.") << "the cleanup leaves the banner as it was";
}

TEST_F(AppModelRealSession, StopWhileTheBridgeConfirmsTheAreaCleansUpWithTheLampsOnAndNoText)
{
    // Holding this reply stops the start halfway: the Bridge has been asked to stream, but the
    // controller hasn't had its confirmation.
    bridge->route("GET", areaPath, FakeHueBridge::Answer::json(activeArea()).heldBack());
    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    m.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->heldCount() == 1; }, 20000));
    ASSERT_TRUE(m.recovery()) << "the record is written before the Bridge is asked to stream";

    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(streamingResources()));
    // The start is still waiting for the held reply, so the phase turns to stopping while that
    // request is open. Releasing the reply afterwards must lead to the cleanup and not on to the
    // countdown.
    m.stop(true);
    EXPECT_EQ(m.phase(), SessionPhase::stopping);
    bridge->releaseHeld();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));

    EXPECT_FALSE(m.error()) << "a stop shows no text";
    EXPECT_FALSE(m.recovery());
    EXPECT_FALSE(QFile::exists(recoveryPath()));
    const QList<FakeHueBridge::Request> areaWrites = bridge->requests("PUT", areaPath);
    ASSERT_EQ(areaWrites.size(), 2) << "the Bridge was asked to stream, so it is asked to stop";
    EXPECT_EQ(QJsonDocument::fromJson(areaWrites[1].body).object().value("action"), "stop");
    QList<QJsonObject> lampBodies;
    for (const FakeHueBridge::Request& r : bridge->requests())
        if (r.method == "PUT" && r.path.startsWith("/clip/v2/resource/light/"))
            lampBodies.append(QJsonDocument::fromJson(r.body).object());
    // With true, stop() leaves the lamps on at brightness 70 instead of restoring their snapshot.
    // Comparing the whole list also shows that the one lamp was written once.
    const QJsonObject lightsOn{{"on", QJsonObject{{"on", true}}}, {"dimming", QJsonObject{{"brightness", 70}}}};
    EXPECT_EQ(lampBodies, QList{lightsOn});
    EXPECT_FALSE(m.streamer().connected());
    EXPECT_FALSE(activity.held);
}

TEST_F(AppModelRealSession, StartWithoutADataFolderFailsBeforeTheBridgeStreams)
{
    noDataLocation = true;
    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    m.start();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(m.error(), "There is no folder for application data. Set HOME or XDG_DATA_HOME.");
    EXPECT_FALSE(m.recovery());
    // The identity is asked for before the record is saved, because the record names its owner.
    // The start therefore gets this far and no further.
    EXPECT_EQ(bridge->requests("GET", "/auth/v1").size(), 1);
    EXPECT_TRUE(bridge->requests("PUT", areaPath).isEmpty()) << "no lamp may change without a record";
    EXPECT_FALSE(activity.held);
    // An empty data folder joined with the file's relative path would give this path at the root
    // of the file system.
    EXPECT_FALSE(QFile::exists("/Glowmill/recovery.json"));
}

// An unreadable file gives a marker instead of empty bytes, so it can't be mistaken for an empty
// file in a comparison.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// On a file system that is full, for real: no lamp may change when the record could not be written.
TEST_F(AppModelRealSession, AFullDiskFailsTheStartBeforeTheBridgeIsAskedToStream)
{
    // Outside the small disk the test only judges the outcome of run() and returns. The steps
    // after that run when inside() is true.
    const TinyDisk::Outcome outcome = TinyDisk::run();
    if (!TinyDisk::inside()) {
        TinyDisk::expectPassed(outcome);
        return;
    }
    const TinyDisk::Mount disk(data.path());
    ASSERT_FALSE(disk.failure()) << disk.failure()->toStdString();
    // The folder is made before the disk is filled, so that it is the record's own write that
    // fails and not the creation of its folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(recoveryPath()).absolutePath()));
    TinyDisk::fill(data.path());

    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    ASSERT_TRUE(m.canStart());
    m.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.phase() != SessionPhase::starting; }, 20000));
    // The failed save must lead back to idle. A session that ignored it would go on to the
    // countdown and not meet this condition.
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; })) << "the session went on without a record";
    EXPECT_EQ(m.error(), QStringLiteral("The light-recovery record %1 couldn't be saved: No space left on device. The "
                                        "session didn't start, and no lamp was changed.")
                             .arg(recoveryPath()));
    EXPECT_FALSE(m.recovery());
    EXPECT_FALSE(QFile::exists(recoveryPath())) << "no empty record where the next launch looks";
    EXPECT_TRUE(bridge->requests("PUT", areaPath).isEmpty());
    ASSERT_FALSE(bridge->requests().isEmpty());
    EXPECT_EQ(bridge->requests().last().path, "/auth/v1") << "nothing is asked of the Bridge after the failed save";
    EXPECT_FALSE(m.streamer().connected());
    EXPECT_FALSE(activity.held);
}

TEST_F(AppModelRealSession, AFullDiskKeepsTheRecordWhoseRewriteFailed)
{
    const TinyDisk::Outcome outcome = TinyDisk::run();
    if (!TinyDisk::inside()) {
        TinyDisk::expectPassed(outcome);
        return;
    }
    const TinyDisk::Mount disk(data.path());
    ASSERT_FALSE(disk.failure()) << disk.failure()->toStdString();
    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    m.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.phase() != SessionPhase::starting; }, 20000));
    ASSERT_EQ(m.phase(), SessionPhase::countdown) << m.errorText().toStdString();
    // Both forms are kept, the record in memory and its bytes on disk, because the failed rewrite
    // must change neither.
    const RecoveryRecord record = *m.recovery();
    const QByteArray written = contents(recoveryPath());

    // The disk fills up during the session; the lamp cannot be reached, so the record must be rewritten.
    TinyDisk::fill(data.path());
    bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(streamingResources()));
    bridge->route("PUT", "/clip/v2/resource/light/*",
                  FakeHueBridge::Answer::json(R"({"data":[],"errors":[{"description":"device unreachable"}]})", 503));
    m.stop(false);
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(m.error(), QStringLiteral("Light recovery is saved for retry. The light-recovery record %1 couldn't be "
                                        "saved: No space left on device.")
                             .arg(recoveryPath()));
    EXPECT_EQ(m.recovery(), record);
    // Comparing the bytes shows that the old file wasn't truncated or partly overwritten before
    // the lack of space was noticed.
    EXPECT_EQ(contents(recoveryPath()), written);
}

// The folder cannot be looked into: a record of a crashed session may be in it, so no session may write
// over it until the folder can be read again.
TEST_F(AppModelRealSession, AnUnreadableRecordFolderIsToldAtLaunchAndRefusesAStartUntilItCanBeRead)
{
    // The earlier record is a real one with a lamp from this Bridge, so that it can be offered for
    // restoring once it is readable.
    const HueResource lamp = savedConnection->inventory.lights().first();
    const RecoveryRecord earlier{savedConnection->credentials.bridgeID,
                                 QString::fromLatin1(areaID),
                                 QString::fromLatin1(FakeHueBridge::applicationID),
                                 {LightSnapshot::fromLight(lamp)}};
    writeRecovery(earlier.toJson());
    const QString folder = QFileInfo(recoveryPath()).absolutePath();
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions()));
    FilePermissionsHold hold;
    struct stat entry {};
    // Permission bits don't stop every user, root for one. Unless the lookup fails with EACCES,
    // the test would prove nothing and is skipped, after the folder's permissions are put back.
    if (::stat(QFile::encodeName(recoveryPath()).constData(), &entry) == 0 || errno != EACCES) {
        QFile::setPermissions(folder, readable);
        GTEST_SKIP() << "permission bits do not hold here";
    }

    AppModel& m = launch();
    const QString message =
        QStringLiteral("Glowmill can't read its light-recovery folder %1: Permission denied. Fix its permissions, "
                       "then start again.")
            .arg(folder);
    EXPECT_EQ(m.error(), message);
    EXPECT_FALSE(m.recovery());
    connectTrainer();
    pedal(150);
    // The start is still offered, since power, Bridge and lamps are ready. It is start() that
    // looks at the folder again and refuses.
    ASSERT_TRUE(m.canStart());
    m.start();
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_EQ(m.error(), message);
    // Time moves a little and power is sent again, so the second start isn't turned down for a
    // stale reading.
    run(0.5);
    pedal(150);

    // Readable again: the start finds the earlier record and offers it instead of writing over it.
    ASSERT_TRUE(QFile::setPermissions(folder, readable));
    m.start();
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    EXPECT_EQ(m.recovery(), earlier);
    EXPECT_FALSE(m.error());
    EXPECT_EQ(m.blockerText(), "Restore your lights first");
    EXPECT_EQ(contents(recoveryPath()), earlier.toJson());
    // Gives a start that went on by mistake some virtual time to continue before the request log
    // is checked.
    run(0.5);
    EXPECT_TRUE(bridge->requests("PUT", areaPath).isEmpty());
    EXPECT_TRUE(bridge->requests("GET", "/auth/v1").isEmpty());
}

// Lamps deleted from the Bridge since the record was written have nothing to restore: they are settled
// once, and only when the Bridge both leaves them out of its list and answers 404 for them.
struct DeletedLamps {
    const char* name;
    // The numbers are lamp indexes in the fake home and also positions in the record. unlisted
    // leaves a lamp out of the resource list, notFound makes its write answer 404, and failing
    // makes it answer another error.
    QList<int> unlisted;
    QList<int> notFound;
    QList<int> failing;
    QList<int> kept; // what the record keeps, in record order
    const char* error;
};

void PrintTo(const DeletedLamps& c, std::ostream* out)
{
    *out << c.name;
}

// The Bridge serves a FakeHueHome of four lamps, one per channel, and a record of all four is on disk.
class RecordWithDeletedLamps : public AppModelRealSession, public ::testing::WithParamInterface<DeletedLamps> {
protected:
    // The base set-up comes first because it creates the Bridge and the saved connection that are
    // changed here. The connection's inventory is then replaced, so the controller knows the same
    // four lamps as the home and the record.
    void SetUp() override
    {
        AppModelRealSession::SetUp();
        const auto decoded = HueInventory::decode(home.resourceList());
        ASSERT_TRUE(decoded.ok());
        record = RecoveryRecord{savedConnection->credentials.bridgeID,
                                QString::fromLatin1(FakeHueHome::areaID),
                                QString::fromLatin1(FakeHueBridge::applicationID),
                                {}};
        for (const HueResource& light : decoded->inventory.lights())
            record.lights.append(LightSnapshot::fromLight(light));
        writeRecovery(record.toJson());
        home.serve(*bridge);
        savedConnection->inventory = decoded->inventory;
    }

    FakeHueHome home = FakeHueHome::withLamps(4, {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3}}});
    RecoveryRecord record;
};

TEST_P(RecordWithDeletedLamps, AreSkippedOnceAndNeverBlockAgain)
{
    const DeletedLamps& c = GetParam();
    for (int i : c.unlisted)
        home.unlistedLamps.insert(FakeHueHome::lampID(i));
    for (int i : c.notFound)
        home.notFoundLamps.insert(FakeHueHome::lampID(i));
    for (int i : c.failing)
        home.failingLamps.insert(FakeHueHome::lampID(i));
    AppModel& m = launch();
    ASSERT_EQ(m.recovery(), record);
    ASSERT_TRUE(m.hueConnected());
    m.recoverLights();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));

    // Lamps missing from the list are written to as well, because the reply to that write is the
    // second half of the proof that they are gone.
    EXPECT_EQ(home.lampWrites.size(), 4) << "every lamp of the record is asked for";
    EXPECT_EQ(m.error(), QString::fromLatin1(c.error));
    if (c.kept.isEmpty()) {
        EXPECT_FALSE(m.recovery());
        EXPECT_FALSE(QFile::exists(recoveryPath()));
        EXPECT_NE(m.blockerText(), "Restore your lights first");
        return;
    }
    // The kept record differs from the first one in its lamps only. Memory and disk are both
    // compared with it, so the next launch retries exactly these lamps.
    RecoveryRecord kept{record.bridgeID, record.areaID, record.ownerID, {}};
    for (int i : c.kept)
        kept.lights.append(record.lights[i]);
    EXPECT_EQ(m.recovery(), kept);
    EXPECT_EQ(SessionStore::load(recoveryPath()).record, kept);
}

// In the second row lamp 0 is restored, lamps 1 and 3 are dropped as deleted and lamp 2 stays in
// the record. The two sentences are joined, and each takes its singular or plural from its own
// count.
INSTANTIATE_TEST_SUITE_P(
    Bridge, RecordWithDeletedLamps,
    ::testing::Values(
        DeletedLamps{"OneDeleted", {2}, {2}, {}, {}, "1 lamp no longer exists on the Bridge and was skipped."},
        DeletedLamps{"TwoDeletedAndOneUnreachable",
                     {1, 3},
                     {1, 3},
                     {2},
                     {2},
                     "2 lamps no longer exist on the Bridge and were skipped. 1 lamp couldn't be restored. Try again "
                     "when they're reachable."},
        // A 404 for a lamp the Bridge still lists, or a lamp missing from the list that still answers an
        // error, is no proof it is gone: it stays in the record.
        DeletedLamps{
            "NotFoundButListed", {}, {1}, {}, {1}, "1 lamp couldn't be restored. Try again when they're reachable."},
        DeletedLamps{
            "UnlistedButFailing", {1}, {}, {1}, {1}, "1 lamp couldn't be restored. Try again when they're reachable."}),
    [](const ::testing::TestParamInfo<DeletedLamps>& info) { return std::string(info.param.name); });

TEST_F(AppModelRealSession, QuitGivesUpOnACleanupThatTakesTooLongAndKeepsTheRecord)
{
    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    m.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.phase() == SessionPhase::countdown; }, 20000));
    // With the lamp's reply held back, the cleanup can't finish, and the quit has to reach its own
    // time limit.
    bridge->route("PUT", "/clip/v2/resource/light/*",
                  FakeHueBridge::Answer::json(R"({"data":[],"errors":[]})").heldBack());

    bool returned = false;
    // The controller and the flag are parameters and not captures: the closure is gone after this
    // statement, while a coroutine keeps its parameters in its own frame.
    [](AppModel& model, bool& done) -> QCoro::Task<> {
        co_await model.prepareToQuit();
        done = true;
    }(m, returned);
    EXPECT_EQ(m.phase(), SessionPhase::stopping);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->heldCount() == 1; }, 20000));

    // Nothing more comes from the sockets: virtual time alone runs the quit's polling.
    const double quitAt = clock.now();
    // The bound of 10 s turns a quit that doesn't return into a failure. The steps of 0.05 s are
    // short enough for the half second of slack allowed below.
    while (!returned && clock.now() < quitAt + 10)
        run(0.05);
    ASSERT_TRUE(returned);
    EXPECT_GE(clock.now() - quitAt, AppModel::quitPollLimit);
    EXPECT_LT(clock.now() - quitAt, AppModel::quitPollLimit + 0.5);
    // The quit only stops waiting: the cleanup is still unfinished, and so the record must stay on
    // disk.
    EXPECT_EQ(m.phase(), SessionPhase::stopping);
    EXPECT_TRUE(QFile::exists(recoveryPath())) << "the next launch offers the restore";
    EXPECT_FALSE(m.streamer().connected());
}

TEST_F(AppModelRealSession, StartWithoutABridgeClientFailsBeforeAnyRequest)
{
    savedConnection.reset();
    // An area is stored and the trainer sends power, so the missing Bridge is what is left to
    // block the start, and the blocker's text must name it.
    preferences.setString("areaID", QString::fromLatin1(areaID));
    AppModel& m = launch();
    connectTrainer();
    pedal(150);
    EXPECT_FALSE(m.canStart());
    ASSERT_TRUE(m.blocker());
    EXPECT_EQ(m.blocker()->text, "Plug in your Hue Bridge");
    EXPECT_TRUE(bridge->requests().isEmpty());
}

} // namespace
