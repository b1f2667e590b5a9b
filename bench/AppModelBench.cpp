#include "App/AppModel.h"
#include "App/SilentSound.h"
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Hue/HueStreamPacket.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Sockets and timers need an application object; the benchmark main makes none.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "AppModelBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

class NoBrowser final : public BonjourBrowser {
public:
    void setHandlers(Handlers) override {}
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

// One tick of a running demo session with ten lamps, as the 0.04 s timer calls it.
void BM_DemoTick(benchmark::State& state)
{
    ensureApplication();
    ManualClock clock;
    MemoryPreferences preferences;
    SilentSound sound;
    NoActivity activity;
    SleepNotifier sleep;
    MotionAllowed motion;
    AppServices::Hue hue;
    AppModel model(AppServices{
        .clock = clock,
        .preferences = preferences,
        .makeCentral = [] { return std::unique_ptr<BleCentral>(); },
        .browser = std::make_unique<NoBrowser>(),
        .hue = std::move(hue),
        .sound = sound,
        .activity = activity,
        .sleep = sleep,
        .motion = motion,
        .dataLocation = QString(),
        .arguments = {QStringLiteral("glowmill"), QStringLiteral("--demo")},
        .demoLamps = QStringLiteral("10"),
    });
    model.setDemoWatts(150);
    model.start();
    // The timer's own firings are held back: the loop calls the tick, on time, itself.
    const auto tick = [&] {
        clock.stall(AppModel::tickInterval);
        model.tick();
    };
    while (model.phase() != SessionPhase::running)
        tick();
    if (model.areaLights().size() != 10) {
        state.SkipWithError("the demo area does not have ten lamps");
        return;
    }

    for (auto _ : state)
        tick();

    if (model.phase() != SessionPhase::running)
        state.SkipWithError("the session left the running phase");
    state.counters["frames"] = double(model.frames());
}

// The floor: the work any tick of a running session must do, one engine step and one frame of ten
// channels encoded.
void BM_TickFloor(benchmark::State& state)
{
    GeneratorEngine engine;
    GeneratorSettings settings;
    const QString areaID = QString::fromLatin1(Demo::areaID);
    std::vector<HueStreamPacket::Channel> channels(10);
    double t = 1000;
    std::uint8_t sequence = 0;

    for (auto _ : state) {
        t += 0.04;
        engine.step(150, 0.04, settings, 0.5 + 0.3 * std::sin(13 * t) + 0.2 * std::sin(29 * t));
        for (std::uint8_t id = 0; id < 10; ++id)
            channels[id] = {id, RGB::warm.scaled(engine.brightness)};
        std::optional<QByteArray> frame = HueStreamPacket::encode(areaID, sequence++, channels);
        benchmark::DoNotOptimize(frame);
    }
}

BENCHMARK(BM_TickFloor);
BENCHMARK(BM_DemoTick);

} // namespace
