#include "App/AppModel.h"
#include "App/SilentSound.h"
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "support/DtlsTestServer.h"
#include "support/FakeBleCentral.h"
#include "support/FakeHueBridge.h"
#include "support/FakeHueHome.h"
#include "support/FakeTrainers.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"
#include "support/TestCertificates.h"

#include "FloorComparison.h"
#include "SealAndSend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double tickGoal = 2.0;
const QString kickr = QStringLiteral("F1:22:33:44:55:66");

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "SessionBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

class NoBrowser final : public BonjourBrowser {
public:
    void browse(const QString&, const QString&) override {}
    void stop() override {}
    void forgetServices() override {}
    void resolve(ServiceID, double) override {}
};

class NoActivity final : public ProcessActivity {
public:
    void begin(const QString&) override {}
    void end() override {}
};

class MotionAllowed final : public MotionPreference {
public:
    bool reduceMotion() const override { return false; }
};

// Pumps the sockets in real time, moving virtual time a little and pedalling, until `done` or 20 s.
template <typename Pedal, typename Done> bool settle(ManualClock& clock, Pedal pedal, Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20000) {
        // Real time for the sockets; virtual time only a little, so that no request times out meanwhile.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents();
        clock.advance(0.002);
        pedal();
    }
    return done();
}

// One tick of a running real session with ten channels: the engine steps and the frame is encoded,
// encrypted and sent to a DTLS peer on loopback. Its floor is that work done by hand: one engine
// step, one encode, one AES-128-GCM seal and one send().
void BM_RealSessionTick(benchmark::State& state)
{
    ensureApplication();
    const std::unique_ptr<TestCertificates> certificates = TestCertificates::make();
    if (!certificates) {
        state.SkipWithError("no test certificates (openssl)");
        return;
    }
    FakeHueBridge bridge(certificates->bridge);
    bridge.routeTypicalBridge();
    QList<FakeHueHome::Channel> channels;
    for (int i = 0; i < 10; ++i)
        channels.append(FakeHueHome::Channel{i, {i}});
    FakeHueHome home = FakeHueHome::withLamps(10, channels);
    home.serve(bridge);
    DtlsTestServer peer(QByteArray(FakeHueBridge::applicationID), QByteArray::fromHex(FakeHueBridge::clientKey));
    if (!peer.listen()) {
        state.SkipWithError("no loopback port");
        return;
    }

    ManualClock clock(1000);
    MemoryPreferences preferences;
    SilentSound sound;
    NoActivity activity;
    SleepNotifier sleep;
    MotionAllowed motion;
    QTemporaryDir data;
    const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("001788fffe23bfc2"),
                                 QString::fromLatin1(FakeHueBridge::applicationKey),
                                 QString::fromLatin1(FakeHueBridge::clientKey)};
    auto client = HueAPI::create(clock, pairing.host, pairing, std::nullopt, bridge.port(), QList{certificates->root});
    const auto decoded = HueInventory::decode(home.resourceList());
    if (!client || !decoded) {
        state.SkipWithError("no client for the fake Bridge");
        return;
    }
    const HueReconnector::Connection connection{pairing, std::shared_ptr<HueAPI>(std::move(client).value()),
                                                decoded->inventory};
    AppServices::Hue hue;
    hue.loadSaved = [connection](std::optional<QString>, CancelToken) -> QCoro::Task<HueReconnector::Outcome> {
        co_return std::optional(connection);
    };
    hue.streamPort = peer.port();
    FakeBleCentral* central = nullptr;
    AppModel model(AppServices{
        .clock = clock,
        .preferences = preferences,
        .makeCentral =
            [&] {
                auto made = std::make_unique<FakeBleCentral>(&clock);
                central = made.get();
                central->addPeripheral(FakeTrainers::powerTrainer(kickr, QStringLiteral("KICKR")));
                return made;
            },
        .browser = std::make_unique<NoBrowser>(),
        .hue = std::move(hue),
        .sound = sound,
        .activity = activity,
        .sleep = sleep,
        .motion = motion,
        .dataLocation = data.path(),
        .arguments = {QStringLiteral("glowmill")},
        .demoLamps = std::nullopt,
    });
    TrainerConnection& trainer = model.trainer();
    trainer.scan();
    central->setState(BleCentralState::poweredOn);
    central->deliver();
    central->advertise(kickr);
    central->deliver();
    trainer.connect(kickr);
    central->deliver();
    const auto pedal = [&] {
        central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(150));
        central->deliver();
    };
    pedal();
    settle(clock, pedal, [&] { return model.hueConnected(); });
    if (!model.canStart()) {
        state.SkipWithError(("cannot start: " + model.blockerText()).toStdString().c_str());
        return;
    }
    model.start();
    if (!settle(clock, pedal, [&] { return model.phase() == SessionPhase::countdown; })) {
        state.SkipWithError(("no countdown: " + model.errorText()).toStdString().c_str());
        return;
    }

    // The timer's own firings are held back: the loop calls the tick, on time, itself, and pedals
    // once a virtual second.
    int ticks = 0;
    const auto tick = [&] {
        clock.stall(AppModel::tickInterval);
        if (++ticks % 25 == 0)
            pedal();
        model.tick();
    };
    while (model.phase() == SessionPhase::countdown)
        tick();
    if (model.phase() != SessionPhase::running) {
        state.SkipWithError("the session did not run");
        return;
    }

    GeneratorEngine engine;
    GeneratorSettings settings;
    const QString areaID = QString::fromLatin1(FakeHueHome::areaID);
    std::vector<HueStreamPacket::Channel> frame(10);
    double t = 1000;
    std::uint8_t sequence = 0;
    SealAndSend seal(HueStreamPacket::headerSize + HueStreamPacket::channelSize * frame.size());
    if (!seal.ready()) {
        state.SkipWithError("the floor has no loopback socket or cipher");
        return;
    }
    const auto floor = [&] {
        t += 0.04;
        engine.step(150, 0.04, settings, 0.5 + 0.3 * std::sin(13 * t) + 0.2 * std::sin(29 * t));
        for (std::uint8_t id = 0; id < 10; ++id)
            frame[id] = {id, RGB::warm.scaled(engine.brightness)};
        std::optional<QByteArray> encoded = HueStreamPacket::encode(areaID, sequence++, frame);
        benchmark::DoNotOptimize(encoded);
        seal();
    };

    const qint64 sentBefore = model.frames();
    const int ticksBefore = ticks;
    FloorComparison::compare(state, tick, floor, tickGoal);
    if (model.phase() != SessionPhase::running && model.phase() != SessionPhase::result)
        state.SkipWithError("the session left the running phase");
    // A frame dropped while the previous datagram is in flight costs less than one sent.
    state.counters["sent"] = double(model.frames() - sentBefore) / std::max(1, ticks - ticksBefore);
}

BENCHMARK(BM_RealSessionTick)->Unit(benchmark::kMicrosecond);

} // namespace
