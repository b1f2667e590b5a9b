#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "support/DtlsTestServer.h"
#include "support/ManualClock.h"

#include "FloorComparison.h"
#include "PlainFrameEncoder.h"
#include "RealSession.h"
#include "SealAndSend.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double tickGoal = 2.0;
constexpr double largeHomeGoal = 1.1;

void ensureApplication()
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
    // The statics are initialised on the first call, and later calls leave the one application in
    // place.
    static int argc = 1;
    static char name[] = "SessionBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// A running real session of ten channels on a manual clock, with its own DTLS peer on loopback. The
// timer's own firings are held back: tick() calls the controller's tick, on time, itself, and pedals
// once a virtual second.
struct TickedSession {
    ManualClock clock{1000};
    DtlsTestServer peer{QByteArray(FakeHueBridge::applicationID), QByteArray::fromHex(FakeHueBridge::clientKey)};
    std::unique_ptr<RealSession> session;
    int ticks = 0;

    // The reason it is not running, or nothing.
    std::optional<QString> run(int resources)
    {
        if (!peer.listen())
            return QStringLiteral("no loopback port");
        session = std::make_unique<RealSession>(clock, peer.port(), resources, std::nullopt,
                                                [this] { clock.advance(0.002); });
        if (std::optional<QString> failed = session->startToCountdown())
            return failed;
        while (session->model().phase() == SessionPhase::countdown)
            tick();
        if (session->model().phase() != SessionPhase::running)
            return QStringLiteral("the session did not run");
        return std::nullopt;
    }

    void tick()
    {
        clock.stall(AppModel::tickInterval);
        if (++ticks % 25 == 0)
            session->pedal(150);
        session->model().tick();
    }

    bool stillRunning() const
    {
        const SessionPhase phase = session->model().phase();
        return phase == SessionPhase::running || phase == SessionPhase::result;
    }
};

// What a tick of a running real session must do, written plainly: the flicker noise, one engine step
// with the settings checked, the ten channels filled in, one plain encode, one AES-128-GCM seal of a
// DTLS record and one send() on loopback.
struct TickFloor {
    GeneratorEngine engine;
    GeneratorSettings settings;
    const HueStreamHeader header = *HueStreamHeader::forArea(QString::fromLatin1(FakeHueHome::areaID));
    std::vector<HueStreamPacket::Channel> frame = std::vector<HueStreamPacket::Channel>(10);
    SealAndSend seal{HueStreamPacket::headerSize + HueStreamPacket::channelSize * 10};
    double t = 1000;
    std::uint8_t sequence = 0;

    void operator()()
    {
        t += 0.04;
        engine.step(150, 0.04, settings, 0.5 + 0.3 * std::sin(13 * t) + 0.2 * std::sin(29 * t));
        const RGB lit = RGB::warm.scaled(engine.brightness);
        for (std::uint8_t id = 0; id < 10; ++id)
            frame[id] = {id, lit};
        seal(*PlainFrameEncoder::encode(header, sequence++, frame));
    }
};

// A frame dropped while the previous datagram is in flight costs less than one sent: the share sent.
void reportSent(benchmark::State& state, TickedSession& running, qint64 sentBefore, int ticksBefore)
{
    state.counters["sent"] =
        double(running.session->model().frames() - sentBefore) / std::max(1, running.ticks - ticksBefore);
}

void BM_RealSessionTick(benchmark::State& state)
{
    ensureApplication();
    TickedSession running;
    if (const std::optional<QString> failed = running.run(0)) {
        state.SkipWithError(failed->toStdString().c_str());
        return;
    }
    TickFloor floor;
    if (!floor.seal.ready()) {
        state.SkipWithError("the floor has no loopback socket or cipher");
        return;
    }
    const qint64 sentBefore = running.session->model().frames();
    const int ticksBefore = running.ticks;
    FloorComparison::compare(
        state, "flicker, engine step checking the settings, 10 channels filled, plain encode, GCM seal, send()",
        [&] { running.tick(); }, [&] { floor(); }, tickGoal);
    if (!running.stillRunning())
        state.SkipWithError("the session left the running phase");
    reportSent(state, running, sentBefore, ticksBefore);
}
BENCHMARK(BM_RealSessionTick)->Unit(benchmark::kMicrosecond);

// The same tick with 10,000 resources on the Bridge, against the tick of the home's own 31, both
// sessions running side by side: once the area is known, a tick must not look at the inventory.
void BM_RealSessionTickLargeHome(benchmark::State& state)
{
    ensureApplication();
    TickedSession large;
    TickedSession small;
    for (auto [running, resources] : {std::pair{&large, 10000}, std::pair{&small, 0}}) {
        if (const std::optional<QString> failed = running->run(resources)) {
            state.SkipWithError(failed->toStdString().c_str());
            return;
        }
    }
    const std::string floorDoes = "the same real-session tick with the home's own " +
                                  std::to_string(small.session->resources()) + " resources on the Bridge";
    FloorComparison::compare(
        state, floorDoes, [&] { large.tick(); }, [&] { small.tick(); }, largeHomeGoal);
    if (!large.stillRunning() || !small.stillRunning())
        state.SkipWithError("a session left the running phase");
    state.counters["resources"] = large.session->resources();
}
BENCHMARK(BM_RealSessionTickLargeHome)->Unit(benchmark::kMicrosecond);

} // namespace
