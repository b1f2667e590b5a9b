#include "App/SessionStore.h"
#include "AppModelRig.h"
#include "support/FakeHueHome.h"
#include "support/LoopbackBridge.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <cmath>

namespace {

const QString areaID = QString::fromLatin1(FakeHueHome::areaID);
const QByteArray otherApp = "0b9f7c1e-aaaa-4bbb-8ccc-123456789abc";
// What a player's lamp is sent after stop(true): on, at 70 percent, with no colour.
const QJsonObject lightsOnBody{{"on", QJsonObject{{"on", true}}}, {"dimming", QJsonObject{{"brightness", 70}}}};

// The Bridge client's view of the manual clock: the same time and timers, counting the timers still
// held. The client holds timers exactly while an exchange is open, so none held means no request is on
// the wire.
class ExchangeWatch final : public Clock {
public:
    explicit ExchangeWatch(Clock& clock) : m_clock(clock) {}

    double now() const override { return m_clock.now(); }
    std::unique_ptr<ClockTimer> startTimer(double seconds, bool repeating, std::function<void()> fire) override
    {
        return std::make_unique<Held>(m_clock.startTimer(seconds, repeating, std::move(fire)), m_held);
    }

    bool exchanging() const { return *m_held > 0; }

private:
    class Held final : public ClockTimer {
    public:
        Held(std::unique_ptr<ClockTimer> timer, std::shared_ptr<int> held)
            : m_timer(std::move(timer)), m_count(std::move(held))
        {
            ++*m_count;
        }
        ~Held() override { --*m_count; }

    private:
        std::unique_ptr<ClockTimer> m_timer;
        std::shared_ptr<int> m_count;
    };

    Clock& m_clock;
    std::shared_ptr<int> m_held = std::make_shared<int>(0);
};

// The controller's whole session against a Bridge on loopback whose lamps and area a test shapes
// (FakeHueHome), and a DTLS peer that reads every frame: virtual time for the controller, real time
// for the sockets.
class BridgeSession : public ::testing::Test, public AppModelRig, public LoopbackBridge {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startBridge());
        ASSERT_TRUE(startStream());
        streamPort = dtls->port();
        QObject::connect(bridge.get(), &FakeHueBridge::requestReceived, [this](const FakeHueBridge::Request& request) {
            arrivals.append({clock.now(), request.method + ' ' + request.path, QFile::exists(recoveryPath())});
        });
    }

    void TearDown() override
    {
        // The model goes first, then the connection that shares ownership of the HueAPI, while
        // both servers are still alive. Objects released with deleteLater die only when their
        // DeferredDelete event is delivered, and a destructor may post further ones, hence several
        // rounds.
        model.reset();
        savedConnection.reset();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Pairs with a Bridge serving `home`, with `selected` (indices) as the saved lamp choice, and a
    // trainer sending power.
    AppModel& launchWith(FakeHueHome shaped, const QList<int>& selected,
                         const QByteArray& bridgeID = "001788fffe23bfc2")
    {
        home = std::move(shaped);
        home.serve(*bridge);
        const auto decoded = HueInventory::decode(home.resourceList());
        EXPECT_TRUE(decoded.ok());
        savedConnection =
            pairedConnection(exchanges, decoded->inventory, QStringLiteral("127.0.0.1"), QString::fromLatin1(bridgeID));
        EXPECT_TRUE(savedConnection);
        QStringList lamps;
        for (int i : selected)
            lamps.append(QString::fromLatin1(FakeHueHome::lampID(i)));
        preferences.setString("areaID", areaID);
        preferences.setStringList("selectedLights", lamps);
        AppModel& m = launch();
        connectTrainer();
        pedal(150);
        return m;
    }

    // Real time for the sockets, virtual time a little at a time for the controller's paced waits.
    template <typename Done> bool settle(Done done)
    {
        // `done` is asked before the clock moves, so virtual time stands still once the condition
        // holds. Each pass otherwise adds 5 ms; the limit of 20 seconds is real time, and running
        // into it gives false.
        return QTest::qWaitFor(
            [&] {
                if (!done())
                    run(0.005);
                return done();
            },
            20000);
    }

    // Starts and waits for the countdown, keeping the trainer fresh.
    void startToCountdown(AppModel& m)
    {
        ASSERT_TRUE(m.canStart()) << m.blockerText().toStdString();
        m.start();
        // Ends on any phase other than starting, so that a refused start fails at the next check
        // with its error text instead of running into the time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.phase() != SessionPhase::starting; }, 20000));
        ASSERT_EQ(m.phase(), SessionPhase::countdown) << m.errorText().toStdString();
    }

    // One tick of virtual time, pedalling, waiting in real time for each frame the streamer may send.
    // Virtual time stands still while a request is on the wire or its reply is decoding on the pool,
    // unless the Bridge holds its answer back on the test's cue: both run in real time on other threads,
    // and in a fast build the ticks would otherwise run past the client's time-outs before the Bridge has
    // even seen the request, or past the next check before the last one is read. `enough` ends the hold
    // as soon as what the test waits for has come.
    template <typename Enough> void tick(Enough enough)
    {
        const auto settled = [&] {
            return bridge->heldCount() > 0 ||
                   (!exchanges.exchanging() && QThreadPool::globalInstance()->activeThreadCount() == 0);
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return enough() || settled(); }, 20000))
            << "a request to the Bridge never finished";
        if (enough())
            return;
        run(AppModel::tickInterval);
        pedal(150);
        dtls->processPending();
        QCoreApplication::processEvents();
    }

    void ride(double seconds)
    {
        const double end = clock.now() + seconds;
        while (clock.now() < end - 1e-9)
            tick([] { return false; });
    }

    // Rides until `done` holds, for at most `limit` seconds of virtual time.
    template <typename Done> void rideUntil(Done done, double limit)
    {
        const double end = clock.now() + limit;
        while (!done() && clock.now() < end)
            tick(done);
    }

    // Holds the start's ownership lookups as well as the later health checks, as both fetch this
    // path. Tests that wait for a check therefore compare with an earlier count.
    QList<FakeHueBridge::Request> areaGets() const { return bridge->requests("GET", FakeHueHome::areaPath()); }

    std::optional<DtlsTestServer::Frame> lastFrame()
    {
        // Takes in what has arrived on the socket first; otherwise the last frame known could be
        // one from before the change under test.
        dtls->processPending();
        if (dtls->frames().isEmpty())
            return std::nullopt;
        return DtlsTestServer::decode(dtls->frames().last());
    }

    // A recovery record on disk for the home's lamps as they are now.
    RecoveryRecord writeRecord(const FakeHueHome& shaped, std::optional<QString> owner,
                               const QString& bridgeID = "001788FFFE23BFC2")
    {
        const auto decoded = HueInventory::decode(shaped.resourceList());
        EXPECT_TRUE(decoded.ok());
        // Call this before launchWith, so that the model finds the record when it starts. The
        // default Bridge id is in capitals while launchWith pairs in lower case, so the restoring
        // tests also need ids to match regardless of case. Without an owner the record does not
        // say whose stream it was.
        RecoveryRecord record{bridgeID, areaID, std::move(owner), {}};
        for (const HueResource& light : decoded->inventory.lights())
            record.lights.append(LightSnapshot::fromLight(light));
        writeRecovery(record.toJson());
        return record;
    }

    // One request as it reached the Bridge: the virtual time, "METHOD path", and whether the
    // recovery file existed then.
    struct Arrival {
        double at;
        QByteArray what;
        bool recordOnDisk;
    };

    ExchangeWatch exchanges{clock}; // the Bridge client's clock
    FakeHueHome home;
    QList<Arrival> arrivals;
};

// The 16-bit value a frame carries for a colour component: 1 gives 65535, and 0.5 gives 32767.5,
// rounded to 32768. Values outside 0...1 are clamped first. The tests compare it exactly.
quint16 component(double value)
{
    return quint16(std::lround(std::clamp(value, 0.0, 1.0) * 65535));
}

// Three lamps, one per channel; lamps 1 and 2 are the player's, lamp 3 keeps its own colour.
FakeHueHome threeLamps()
{
    // Each entry is a channel id with the indices of its lamps. The third id is 7 and not 2, so a
    // frame that numbered channels by position would be noticed.
    return FakeHueHome::withLamps(3, {{0, {0}}, {1, {1}}, {7, {2}}});
}

// One pass through start, countdown, running, pause and stop. Each part builds on the state that
// the one before it left, so the order of the blocks matters.
TEST_F(BridgeSession, ARealSessionAsksInOrderStreamsTheGameLightAndPutsEveryLampBack)
{
    AppModel& m = launchWith(threeLamps(), {0, 1});
    startToCountdown(m);

    // Taken before the first ride, which would let health checks add their own lookups to the
    // list.
    QList<QByteArray> order;
    for (const Arrival& a : std::as_const(arrivals))
        order.append(a.what);
    const QByteArray area = FakeHueHome::areaPath();
    // The start reads the resources afresh, fetches the application id that becomes the DTLS
    // identity, asks for the stream and then looks up who owns it.
    EXPECT_EQ(order, (QList<QByteArray>{"GET /clip/v2/resource", "GET /auth/v1", "PUT " + area, "GET " + area}));
    EXPECT_FALSE(arrivals[1].recordOnDisk);
    EXPECT_TRUE(arrivals[2].recordOnDisk) << "the record is on disk before the Bridge is asked to stream";
    EXPECT_EQ(bridge->requests("GET", "/auth/v1")[0].header("hue-application-key"), FakeHueBridge::applicationKey);
    EXPECT_EQ(dtls->identities().last(), FakeHueBridge::applicationID);
    EXPECT_EQ(activity.reasons, QStringList{"Keep the generator's light stream running during a session"});
    EXPECT_TRUE(activity.held);
    // A copy, because the stop clears the model's record while the restored bodies are still to be
    // compared with this one.
    const RecoveryRecord record = *m.recovery();
    ASSERT_EQ(record.lights.size(), 3);

    // The countdown is dark on the player's channels; the third shows its colour from before.
    ride(1);
    std::optional<DtlsTestServer::Frame> frame = lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->areaID, FakeHueHome::areaID);
    ASSERT_EQ(frame->channels.size(), 3);
    // The third lamp's colour as the snapshot holds it. The player did not choose that lamp, so
    // its channel has to keep this colour through countdown, running and pause.
    const RGB baseline = record.lights[2].rgb();
    const auto expectChannel = [](const DtlsTestServer::Frame::Channel& c, int id, const RGB& colour) {
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.red, component(colour.r));
        EXPECT_EQ(c.green, component(colour.g));
        EXPECT_EQ(c.blue, component(colour.b));
    };
    expectChannel(frame->channels[0], 0, RGB::black);
    expectChannel(frame->channels[1], 1, RGB::black);
    expectChannel(frame->channels[2], 7, baseline);

    // Running: the warm colour times the brightness.
    ride(3);
    // Four seconds of riding in all have carried the session past its countdown.
    ASSERT_EQ(m.phase(), SessionPhase::running);
    frame = lastFrame();
    ASSERT_TRUE(frame);
    // Read while virtual time stands still, so it is the brightness that the last frame was made
    // from. The check that it is above zero keeps the comparison from passing on black.
    const RGB lit = RGB::warm.scaled(m.brightness());
    EXPECT_GT(m.brightness(), 0);
    expectChannel(frame->channels[0], 0, lit);
    expectChannel(frame->channels[1], 1, lit);
    expectChannel(frame->channels[2], 7, baseline);

    m.pause();
    ride(0.2);
    frame = lastFrame();
    ASSERT_TRUE(frame);
    // A pause shows the warm colour at a fixed 0.65, whatever the brightness was while riding.
    expectChannel(frame->channels[0], 0, RGB::warm.scaled(0.65));
    expectChannel(frame->channels[2], 7, baseline);

    // The sequence counts every sent frame and wraps after 255.
    while (dtls->frames().size() < 300 && clock.now() < 1e6)
        ride(1);
    // Goes through the frames from the very first, so that a lost or repeated number fails as
    // well. The sequence fits one byte: 254, 255, then 0. It takes more than 256 frames to see
    // that, which is why the loop above gathers 300.
    std::optional<int> previous;
    bool wrapped = false;
    for (const QByteArray& bytes : dtls->frames()) {
        const std::optional<DtlsTestServer::Frame> decoded = DtlsTestServer::decode(bytes);
        ASSERT_TRUE(decoded);
        if (previous) {
            EXPECT_EQ(decoded->sequence, (*previous + 1) % 256);
            wrapped = wrapped || decoded->sequence == 0;
        }
        previous = decoded->sequence;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(m.phase(), SessionPhase::paused) << "the health checks found the area well";
    // One lookup belongs to the start, so a second one proves that a health check has run.
    EXPECT_GE(areaGets().size(), 2);

    // Lights on: the player's lamps stay lit, the third gets its own state back, paced.
    arrivals.clear();
    // The arrivals were emptied just before, so the spacing below is measured on the stop's own
    // lamp writes.
    m.stop(true);
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(home.areaActions, (QList<QByteArray>{"start", "stop"}));
    ASSERT_EQ(home.lampWrites.size(), 3);
    // Snapshots are in name order: Lamp 1, 2, 3.
    EXPECT_EQ(home.lampWrites[0].body, lightsOnBody);
    EXPECT_EQ(home.lampWrites[1].body, lightsOnBody);
    EXPECT_EQ(home.lampWrites[2].lampID, FakeHueHome::lampID(2));
    EXPECT_EQ(home.lampWrites[2].body, record.lights[2].restoration());
    QList<double> lampTimes;
    for (const Arrival& a : std::as_const(arrivals))
        if (a.what.startsWith("PUT /clip/v2/resource/light/"))
            lampTimes.append(a.at);
    ASSERT_EQ(lampTimes.size(), 3);
    // At least an eighth of a second between two lamp writes, so no more than about eight a
    // second. The tolerance absorbs rounding in the added virtual time.
    for (qsizetype i = 1; i < lampTimes.size(); ++i)
        EXPECT_GE(lampTimes[i] - lampTimes[i - 1], 0.125 - 1e-9);
    EXPECT_FALSE(m.recovery());
    EXPECT_FALSE(QFile::exists(recoveryPath()));
    // The activity lasts through the restore and ends exactly once, not once for the stream and
    // again for the cleanup.
    EXPECT_FALSE(activity.held);
    EXPECT_EQ(activity.ends, 1);
}

TEST_F(BridgeSession, AStopLeavesAnotherAppsStreamAloneAndRestoresFromTheSnapshots)
{
    AppModel& m = launchWith(threeLamps(), {0, 1});
    startToCountdown(m);
    const RecoveryRecord record = *m.recovery();
    home.streamer = otherApp; // between the start and the stop, another app took the area
    // The owner the Bridge names now decides, not the fact that this session started the stream.
    // With another owner the stop neither ends the stream nor writes a lamp, and the whole record
    // stays for a later try.
    m.stop(false);
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(home.areaActions, QList<QByteArray>{"start"}) << "no stop request for a stream that is not ours";
    EXPECT_TRUE(home.lampWrites.isEmpty());
    EXPECT_EQ(m.error(), "Light recovery is saved for retry. This area's stream belongs to another app. Stop its sync "
                         "session, then restore your saved lights.");
    EXPECT_EQ(m.recovery(), record);
    EXPECT_TRUE(QFile::exists(recoveryPath()));
}

// One start refused by the area's checks: what the Bridge serves when the start asks.
struct Refusal {
    // Becomes part of the test's name, so it must be made of letters and digits and be unique
    // within its list.
    const char* name;
    std::function<void(FakeHueHome&)> change;
    const char* text;
};

class StartRefusal : public BridgeSession, public ::testing::WithParamInterface<Refusal> {};

TEST_P(StartRefusal, ShowsItsTextAndAsksTheBridgeNothingMore)
{
    // Lamps 1 and 2 share channel 0; lamp 3 has channel 1 to itself.
    AppModel& m = launchWith(FakeHueHome::withLamps(3, {{0, {0, 1}}, {1, {2}}}), {0, 1});
    // Changes what the Bridge serves after the launch, so the model still holds the old inventory
    // and choice. The difference shows only when the start reads the resources again.
    GetParam().change(home);
    m.start();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(m.error(), GetParam().text);
    EXPECT_FALSE(m.recovery());
    EXPECT_FALSE(QFile::exists(recoveryPath()));
    QList<QByteArray> asked;
    for (const FakeHueBridge::Request& r : bridge->requests())
        asked.append(r.method + ' ' + r.path);
    // The one read is enough to refuse. It comes before the application id, the stream request and
    // the recovery record, so nothing has to be undone.
    EXPECT_EQ(asked, QList<QByteArray>{"GET /clip/v2/resource"});
    EXPECT_FALSE(activity.held);
}

// The cases start from lamps 0 and 1 on channel 0, both chosen, and lamp 2 on channel 1. Each
// changes one thing, so that one check alone gives the text.
INSTANTIATE_TEST_SUITE_P(
    AreaChecks, StartRefusal,
    ::testing::Values(Refusal{"AreaGone", [](FakeHueHome& h) { h.listArea = false; },
                              "This Entertainment area has no streaming channels. Refresh your lamps."},
                      Refusal{"NoChannels", [](FakeHueHome& h) { h.channels.clear(); },
                              "This Entertainment area has no streaming channels. Refresh your lamps."},
                      Refusal{"AreaActive", [](FakeHueHome& h) { h.status = "active"; },
                              "This Entertainment area is already in use. Stop Hue Sync or the other app first."},
                      Refusal{"LampsChanged",
                              [](FakeHueHome& h) {
                                  // Lamp 1 is still chosen but no longer belongs to a channel.
                                  h.channels = {{0, {0}}, {1, {2}}};
                              },
                              "Your lamps changed. Pick them again."},
                      Refusal{"ChannelAbove255", [](FakeHueHome& h) { h.channels[1].id = 256; },
                              "An Entertainment channel couldn't be matched to its lamps. Refresh the area in Hue."},
                      Refusal{"ChannelBelowZero", [](FakeHueHome& h) { h.channels[1].id = -1; },
                              "An Entertainment channel couldn't be matched to its lamps. Refresh the area in Hue."},
                      Refusal{"ChannelWithoutLamps",
                              [](FakeHueHome& h) {
                                  // The channels in use stay sound; one extra channel without a
                                  // lamp is enough for a refusal.
                                  h.channels.append(FakeHueHome::Channel{2, {}});
                              },
                              "An Entertainment channel couldn't be matched to its lamps. Refresh the area in Hue."},
                      Refusal{"PartOfASharedChannel",
                              [](FakeHueHome& h) {
                                  // Channel 1 now joins the chosen lamp 1 with lamp 2, which is
                                  // not chosen. One channel carries one colour, so it cannot
                                  // follow the game and keep lamp 2 as it was.
                                  h.channels = {{0, {0}}, {1, {1, 2}}};
                              },
                              "Some lamps share a streaming channel. Select all of them, or none."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The highest id that is taken. Together with the refusal of 256 above it fixes the limit from
// both sides.
TEST_F(BridgeSession, Channel255IsAccepted)
{
    AppModel& m = launchWith(FakeHueHome::withLamps(2, {{0, {0}}, {255, {1}}}), {0});
    startToCountdown(m);
    ride(0.2);
    const std::optional<DtlsTestServer::Frame> frame = lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->channels.last().id, 255);
}

TEST_F(BridgeSession, AnUnconfirmedAreaFailsAfterThreeLookupsAndTheLampsAreRestoredSilently)
{
    FakeHueHome shaped = threeLamps();
    // The Bridge accepts the stream request but then neither names an owner nor turns the area
    // active, so each lookup leaves the question open.
    shaped.ownerOnStart.reset();
    shaped.activateOnStart = false;
    AppModel& m = launchWith(shaped, {0, 1});
    m.start();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(m.error(),
              "Hue didn't assign this Entertainment area to this app. Stop the other sync session and try again.");
    QList<double> lookups;
    // `arrivals` carries virtual times, so the pause between lookups can be checked however long
    // the sockets really took.
    for (const Arrival& a : std::as_const(arrivals))
        if (a.what == "GET " + FakeHueHome::areaPath())
            lookups.append(a.at);
    ASSERT_EQ(lookups.size(), 3);
    EXPECT_GE(lookups[1] - lookups[0], 0.2 - 1e-9);
    EXPECT_GE(lookups[2] - lookups[1], 0.2 - 1e-9);
    // The area never streamed: the cleanup restores every lamp and deletes the record.
    EXPECT_EQ(home.areaActions, QList<QByteArray>{"start"});
    EXPECT_EQ(home.lampWrites.size(), 3);
    EXPECT_FALSE(QFile::exists(recoveryPath()));
    // No light connection is tried before the area is confirmed.
    EXPECT_EQ(dtls->handshakesCompleted(), 0);
}

TEST_F(BridgeSession, AStartTakenByAnotherAppKeepsTheRecordAndSaysSo)
{
    FakeHueHome shaped = threeLamps();
    // In contrast to a missing owner, which is looked up again, a different owner is a final
    // answer.
    shaped.ownerOnStart = otherApp;
    AppModel& m = launchWith(shaped, {0, 1});
    m.start();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(areaGets().size(), 1) << "another owner ends the lookups at once";
    // The cleanup's own text stands: the record is kept, which the start's failure alone would not say.
    EXPECT_EQ(m.error(), "Light recovery is saved for retry. This area's stream belongs to another app. Stop its sync "
                         "session, then restore your saved lights.");
    EXPECT_TRUE(m.recovery());
    EXPECT_TRUE(QFile::exists(recoveryPath()));
    // A kept record blocks the next start, since a new session would otherwise take its snapshots
    // from lamps that were never put back.
    EXPECT_EQ(m.blockerText(), "Restore your lights first");
    EXPECT_TRUE(home.lampWrites.isEmpty());
    EXPECT_FALSE(activity.held);
}

TEST_F(BridgeSession, AFailedStartWhoseLampsFailShowsTheLampCount)
{
    FakeHueHome shaped = threeLamps();
    shaped.ownerOnStart.reset();
    shaped.activateOnStart = false;
    // The other two lamps are restored and leave the record, so it shrinks to this one. The lamp
    // count is shown in place of the text about the unassigned area, because it tells the player
    // what is left to do.
    shaped.failingLamps = {FakeHueHome::lampID(1)};
    AppModel& m = launchWith(shaped, {0, 1});
    m.start();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(m.error(), "1 lamp couldn't be restored. Try again when they're reachable.");
    ASSERT_TRUE(m.recovery());
    ASSERT_EQ(m.recovery()->lights.size(), 1);
    EXPECT_EQ(m.recovery()->lights[0].id, FakeHueHome::lampID(1));
}

// --- health

// What the Bridge does to a running session's area.
struct Takeover {
    const char* name;
    std::function<void(FakeHueHome&)> change;
};

class AreaTakenAway : public BridgeSession, public ::testing::WithParamInterface<Takeover> {};

TEST_P(AreaTakenAway, PausesTheSessionAtTheNextCheck)
{
    AppModel& m = launchWith(threeLamps(), {0, 1});
    startToCountdown(m);
    ride(6); // one check has passed while healthy
    ASSERT_EQ(m.phase(), SessionPhase::running);
    ASSERT_GE(areaGets().size(), 2);
    EXPECT_FALSE(m.error());

    GetParam().change(home);
    const qsizetype checks = areaGets().size();
    // The checks are counted, not timed: every lookup the Bridge answers after the change sees it, and
    // the first of them must pause the session.
    rideUntil([&] { return m.phase() != SessionPhase::running; }, 60);
    ASSERT_EQ(m.phase(), SessionPhase::paused);
    EXPECT_EQ(areaGets().size(), checks + 1);
    EXPECT_EQ(m.error(), "Hue stopped or reassigned this area. Stop and start again.");
    EXPECT_EQ(m.statusNote(), "Light connection lost");
    EXPECT_FALSE(m.streamer().connected());
    m.resume();
    EXPECT_EQ(m.error(), "The light connection stopped. Stop and start again.");
}

// Each change alone is enough to lose the area. A missing streamer counts at once here, whereas
// the start looks three times before it gives up.
INSTANTIATE_TEST_SUITE_P(Health, AreaTakenAway,
                         ::testing::Values(Takeover{"Inactive", [](FakeHueHome& h) { h.status = "inactive"; }},
                                           Takeover{"AnotherOwner", [](FakeHueHome& h) { h.streamer = otherApp; }},
                                           Takeover{"NoStreamerNamed", [](FakeHueHome& h) { h.streamer.reset(); }},
                                           Takeover{"Gone", [](FakeHueHome& h) { h.listArea = false; }}),
                         [](const ::testing::TestParamInfo<Takeover>& info) { return std::string(info.param.name); });

TEST_F(BridgeSession, ABridgeThatStopsAnsweringIsReportedAtTheSecondFailedCheck)
{
    AppModel& m = launchWith(threeLamps(), {0, 1});
    startToCountdown(m);
    ride(4);
    const qsizetype healthy = areaGets().size();
    bridge->route("GET", FakeHueHome::areaPath(),
                  FakeHueBridge::Answer::json(R"({"errors":[{"description":"internal error"}],"data":[]})", 503));
    const auto waitForCheck = [&](qsizetype count) {
        rideUntil([&] { return areaGets().size() >= count; }, 10);
        ASSERT_EQ(areaGets().size(), count);
    };
    waitForCheck(healthy + 1);
    waitForCheck(healthy + 2);
    // The second check starts only after the first answered: one failure alone was not reported.
    EXPECT_EQ(m.phase(), SessionPhase::running);
    EXPECT_FALSE(m.error());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.phase() == SessionPhase::paused; }, 20000));
    EXPECT_EQ(m.error(), "Hue stopped responding. Scoring is paused. Stop and reconnect to the Bridge.");
    EXPECT_FALSE(m.streamer().connected());
}

TEST_F(BridgeSession, AHealthCheckAnsweringAfterTheStopChangesNothing)
{
    AppModel& m = launchWith(threeLamps(), {0, 1});
    startToCountdown(m);
    bridge->route("GET", FakeHueHome::areaPath(), FakeHueBridge::Answer::json(R"({"errors":[],"data":[]})").heldBack());
    rideUntil([&] { return bridge->heldCount() > 0; }, 10);
    ASSERT_EQ(bridge->heldCount(), 1);
    m.stop(false);
    bridge->releaseHeld();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_FALSE(m.error()) << "the area's absence, answered late, belongs to a stopped session";
    EXPECT_FALSE(m.recovery());
}

// --- restoring a record left by an earlier run

struct Leftover {
    const char* name;
    std::optional<QByteArray> streamer; // the area streams for this rid; none: it names no streamer
    std::optional<QString> recordOwner;
    const char* text; // none when every lamp comes back
};

class RecordOfAStreamingArea : public BridgeSession, public ::testing::WithParamInterface<Leftover> {};

TEST_P(RecordOfAStreamingArea, StopsOnlyItsOwnStream)
{
    FakeHueHome shaped = threeLamps();
    shaped.status = "active";
    shaped.streamer = GetParam().streamer;
    // Written before the launch, as a run that ended without its cleanup would have left it.
    const RecoveryRecord record = writeRecord(shaped, GetParam().recordOwner);
    AppModel& m = launchWith(shaped, {0, 1});
    ASSERT_TRUE(m.recovery());
    EXPECT_EQ(m.blockerText(), "Restore your lights first");
    m.recoverLights();
    // The phase changes within the call itself, before the Bridge has answered anything.
    EXPECT_EQ(m.phase(), SessionPhase::stopping);
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    // A case without a text is the one that succeeds: the stream is stopped, the three lamps are
    // written and the record goes. The others must leave the Bridge and the record as they were.
    if (!GetParam().text) {
        EXPECT_EQ(home.areaActions, QList<QByteArray>{"stop"});
        EXPECT_EQ(home.lampWrites.size(), 3);
        EXPECT_FALSE(m.error());
        EXPECT_FALSE(m.recovery());
        EXPECT_FALSE(QFile::exists(recoveryPath()));
        return;
    }
    EXPECT_EQ(m.error(), QStringLiteral("Light recovery is saved for retry. ") + GetParam().text);
    EXPECT_TRUE(home.areaActions.isEmpty());
    EXPECT_TRUE(home.lampWrites.isEmpty());
    EXPECT_EQ(m.recovery(), record);
    EXPECT_TRUE(QFile::exists(recoveryPath()));
}

// Shared by two cases: the area names no streamer, or the record names no owner. An owner missing
// on either side is not taken for a match.
const char* unconfirmed = "The Bridge hasn't confirmed this stream's owner. Wait a moment, or stop any other Hue sync "
                          "session, then try restoring your saved lights again.";

// Only the first case may stop the stream. Its id differs from the record's in letter case alone,
// so owners have to be compared without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Owners, RecordOfAStreamingArea,
    ::testing::Values(
        Leftover{"OursInCapitals", QByteArray(FakeHueBridge::applicationID).toUpper(),
                 QString::fromLatin1(FakeHueBridge::applicationID), nullptr},
        Leftover{"AnotherApp", otherApp, QString::fromLatin1(FakeHueBridge::applicationID),
                 "This area's stream belongs to another app. Stop its sync session, then restore your saved lights."},
        Leftover{"NoStreamerNamed", std::nullopt, QString::fromLatin1(FakeHueBridge::applicationID), unconfirmed},
        Leftover{"RecordWithoutOwner", QByteArray(FakeHueBridge::applicationID), std::nullopt, unconfirmed}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return std::string(info.param.name); });

TEST_F(BridgeSession, ARecordOfAnotherBridgeStays)
{
    const FakeHueHome shaped = threeLamps();
    // The owner matches and only the Bridge id differs, so the refusal can come from nothing but
    // the Bridge. Its lamps are not the ones this Bridge could restore.
    const RecoveryRecord record =
        writeRecord(shaped, QString::fromLatin1(FakeHueBridge::applicationID), "001788fffe000001");
    AppModel& m = launchWith(shaped, {0, 1});
    m.recoverLights();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(m.error(), "Reconnect to the original Hue Bridge to restore its lights.");
    EXPECT_EQ(m.recovery(), record);
    EXPECT_TRUE(home.lampWrites.isEmpty());
}

TEST_F(BridgeSession, TwoOfFiveLampsFailingAreKeptInRecordOrder)
{
    FakeHueHome shaped = FakeHueHome::withLamps(5, {{0, {0, 1}}, {1, {2}}, {2, {3, 4}}});
    shaped.failingLamps = {FakeHueHome::lampID(1), FakeHueHome::lampID(3)};
    const RecoveryRecord record = writeRecord(shaped, QString::fromLatin1(FakeHueBridge::applicationID));
    AppModel& m = launchWith(shaped, {0});
    m.recoverLights();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_TRUE(home.areaActions.isEmpty()) << "an inactive area has no stream to stop";
    // Five writes although the second fails: one lamp's failure does not end the restore for those
    // after it.
    ASSERT_EQ(home.lampWrites.size(), 5);
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(home.lampWrites[i].body, record.lights[i].restoration());
    EXPECT_EQ(m.error(), "2 lamps couldn't be restored. Try again when they're reachable.");
    // The expected rest: snapshots 1 and 3 in their old order, with the Bridge, area and owner
    // unchanged, so that the next try passes the same checks.
    const RecoveryRecord kept{record.bridgeID, record.areaID, record.ownerID, {record.lights[1], record.lights[3]}};
    EXPECT_EQ(m.recovery(), kept);
    // The file is compared too, because it is what the next launch reads.
    const SessionStore::Loaded onDisk = SessionStore::load(recoveryPath());
    EXPECT_EQ(onDisk.record, kept);
}

TEST_F(BridgeSession, QuitDuringASlowRestoreReturnsInTimeAndKeepsTheLampsNotYetRestored)
{
    FakeHueHome shaped = FakeHueHome::withLamps(5, {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3}}, {4, {4}}});
    // Lamp writes now wait for releaseHeld, which stops the restore at its first lamp.
    shaped.holdLamps = true;
    const RecoveryRecord record = writeRecord(shaped, QString::fromLatin1(FakeHueBridge::applicationID));
    AppModel& m = launchWith(shaped, {0});
    m.recoverLights();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->heldCount() == 1; }, 20000));

    bool returned = false;
    // Model and flag are parameters, not captures: the lambda object is gone at the end of the
    // statement, while the coroutine goes on and keeps its parameters. Both are references, so `m`
    // and `returned` have to live until it finishes.
    [](AppModel& model, bool& done) -> QCoro::Task<> {
        co_await model.prepareToQuit();
        done = true;
    }(m, returned);
    // Asking again while a restore is under way and the program is quitting must start nothing:
    // the count stays at the one write in flight.
    m.recoverLights();
    EXPECT_EQ(home.lampWrites.size(), 1);
    const double quitAt = clock.now();
    while (!returned && clock.now() < quitAt + 10)
        run(0.05);
    ASSERT_TRUE(returned);
    // Quitting polls in virtual time and gives up at its limit; two intervals are allowed for the
    // poll's step and the test's own.
    EXPECT_LE(clock.now() - quitAt, AppModel::quitPollLimit + 2 * AppModel::quitPollInterval + 1e-6);
    EXPECT_TRUE(QFile::exists(recoveryPath()));

    // The lamp in flight answers after the give-up: no later lamp is asked for, and the record keeps
    // the four that were not restored.
    home.holdLamps = false;
    // Holding was switched off just before, so a further lamp write would be answered and counted
    // instead of waiting unseen.
    bridge->releaseHeld();
    ASSERT_TRUE(settle([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_EQ(home.lampWrites.size(), 1);
    ASSERT_TRUE(m.recovery());
    // Snapshot 0 is gone because its lamp did answer in the end; mid(1) is the other four.
    EXPECT_EQ(m.recovery()->lights, record.lights.mid(1));
    EXPECT_EQ(SessionStore::load(recoveryPath()).record, m.recovery());
    EXPECT_EQ(m.error(), "4 lamps couldn't be restored. Try again when they're reachable.");
}

TEST_F(BridgeSession, RecoveringWhileQuittingIsRefused)
{
    const FakeHueHome shaped = threeLamps();
    writeRecord(shaped, QString::fromLatin1(FakeHueBridge::applicationID));
    AppModel& m = launchWith(shaped, {0, 1});
    bool returned = false;
    [](AppModel& model, bool& done) -> QCoro::Task<> {
        co_await model.prepareToQuit();
        done = true;
    }(m, returned);
    // True as soon as the call returns, so prepareToQuit sets it before it first waits. What
    // follows therefore really happens during quitting.
    ASSERT_TRUE(m.quitting());
    m.recoverLights();
    // Still idle: the request is turned down at the door, not begun and then broken off.
    EXPECT_EQ(m.phase(), SessionPhase::idle);
    ASSERT_TRUE(runUntil([&] { return returned; }));
    EXPECT_TRUE(bridge->requests("PUT", "/clip/v2/resource/light/" + FakeHueHome::lampID(0)).isEmpty());
    EXPECT_TRUE(QFile::exists(recoveryPath()));
}

TEST_F(BridgeSession, ADemoSessionHoldsTheActivityToo)
{
    // Launched without a saved connection. The activity is held from start on, not only from the
    // countdown, and the Bridge never hears of the session.
    AppModel& m = launch({"--demo"});
    ASSERT_TRUE(m.canStart());
    m.start();
    EXPECT_TRUE(activity.held);
    ASSERT_TRUE(runUntil([&] { return m.phase() == SessionPhase::countdown; }));
    EXPECT_TRUE(activity.held);
    m.stop(false);
    ASSERT_TRUE(runUntil([&] { return m.phase() == SessionPhase::idle; }));
    EXPECT_FALSE(activity.held);
    EXPECT_EQ(activity.reasons, QStringList{"Keep the generator's light stream running during a session"});
    EXPECT_TRUE(bridge->requests().isEmpty());
}

} // namespace

namespace {

// A whole program killed mid-session and launched again: the record it left puts every lamp back.
class CrashRecovery : public BridgeSession {
protected:
    // Runs the driver and waits, pumping this process's fake Bridge and DTLS peer, for a line that
    // starts with `expected`; gives the line's rest. Lines read after it stay for the next wait: the
    // driver's next line may come in the same read.
    std::optional<QString> waitForLine(QProcess& driver, const QString& expected)
    {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                dtls->processPending();
                while (driver.canReadLine())
                    lines.append(QString::fromUtf8(driver.readLine()).chopped(1));
                for (; !found && unmatched < lines.size(); ++unmatched) {
                    if (lines[unmatched].startsWith(expected))
                        found = lines[unmatched].mid(expected.size()).trimmed();
                }
                return found.has_value() || driver.state() == QProcess::NotRunning;
            },
            60000);
        return found;
    }

    // Whether the driver has ended or ends within 20 s, pumping as waitForLine does. The events that
    // report its end may already have come in a wait before, and waitForFinished() is false for a
    // process that has ended.
    bool waitForEnd(QProcess& driver)
    {
        return QTest::qWaitFor(
            [&] {
                dtls->processPending();
                return driver.state() == QProcess::NotRunning;
            },
            20000);
    }

    void launchDriver(QProcess& driver, const QString& mode)
    {
        unmatched = lines.size();
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(GLOWMILL_SESSION_DRIVER),
                     {mode, data.path(), QString::number(bridge->port()), QString::number(dtls->port()), rootFile});
        ASSERT_TRUE(driver.waitForStarted(20000));
    }

    QString rootFile;
    QStringList lines;
    // The first line of `lines` no wait has looked at yet.
    qsizetype unmatched = 0;
};

TEST_F(CrashRecovery, AKilledSessionIsRestoredAtTheNextLaunch)
{
    home = threeLamps();
    home.serve(*bridge);
    rootFile = data.path() + QStringLiteral("/root.pem");
    {
        QFile pem(rootFile);
        ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
        pem.write(certificates->root.toPem());
    }

    QProcess first;
    launchDriver(first, QStringLiteral("start"));
    ASSERT_TRUE(waitForLine(first, QStringLiteral("streaming"))) << lines.join(u'\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dtls->processPending();
            return dtls->frames().size() >= 5;
        },
        20000));
    first.kill(); // SIGKILL: no cleanup of any kind
    ASSERT_TRUE(waitForEnd(first));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(home.status, "active") << "the Bridge still streams for the dead program";
    EXPECT_TRUE(home.lampWrites.isEmpty());
    const SessionStore::Loaded left = SessionStore::load(recoveryPath());
    ASSERT_TRUE(left.record);
    ASSERT_EQ(left.record->lights.size(), 3);

    QProcess second;
    launchDriver(second, QStringLiteral("recover"));
    EXPECT_EQ(waitForLine(second, QStringLiteral("pending")), "Restore your lights first");
    EXPECT_EQ(waitForLine(second, QStringLiteral("restored")), "") << lines.join(u'\n').toStdString();
    ASSERT_TRUE(waitForEnd(second));

    EXPECT_EQ(home.areaActions, (QList<QByteArray>{"start", "stop"}));
    ASSERT_EQ(home.lampWrites.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(home.lampWrites[i].lampID, left.record->lights[i].id.toUtf8());
        EXPECT_EQ(home.lampWrites[i].body, left.record->lights[i].restoration());
    }
    EXPECT_FALSE(QFile::exists(recoveryPath()));
}

} // namespace
