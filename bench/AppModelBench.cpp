#include "App/AppModel.h"
#include "App/SilentSound.h"
#include "FloorComparison.h"
#include "GeneratorCore/Generator/GeneratorEngine.h"
#include "GeneratorCore/Power/PowerFilter.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>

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

// A running demo session with ten lamps, ticked as the 0.04 s timer ticks it.
struct RunningDemo {
    ManualClock clock;
    MemoryPreferences preferences;
    SilentSound sound;
    NoActivity activity;
    SleepNotifier sleep;
    MotionAllowed motion;
    AppModel model{AppServices{
        .clock = clock,
        .preferences = preferences,
        .makeCentral = [] { return std::unique_ptr<BleCentral>(); },
        .browser = std::make_unique<NoBrowser>(),
        .hue = AppServices::Hue{},
        .sound = sound,
        .activity = activity,
        .sleep = sleep,
        .motion = motion,
        .dataLocation = QString(),
        .arguments = {QStringLiteral("glowmill"), QStringLiteral("--demo")},
        .demoLamps = QStringLiteral("10"),
    }};

    // Starts the session and runs it to the running phase; false when it did not get there whole.
    bool start()
    {
        model.setDemoWatts(150);
        model.start();
        for (int i = 0; i < 1000 && model.phase() != SessionPhase::running; ++i)
            tick();
        return model.phase() == SessionPhase::running && model.areaLights().size() == 10;
    }

    // The timer's own firings are held back: the caller ticks, on time, itself.
    void tick()
    {
        clock.stall(AppModel::tickInterval);
        model.tick();
    }
};

// The floor: what a tick of a running demo session must do, written plainly. Every fifth tick (0.2 s)
// a demo sample through the power filter, then the flicker noise and one engine step with the settings
// checked, as the controller steps it. A demo sends no frame.
constexpr const char* demoFloor = "power filter every 5th tick, flicker noise, engine step checking the settings";

struct TickFloor {
    GeneratorEngine engine;
    GeneratorSettings settings;
    PowerFilter filter;
    double watts = 0;
    double t = 1000;
    int ticks = 0;

    void operator()()
    {
        t += 0.04;
        if (++ticks % 5 == 0)
            watts = filter.ingest(150, t, settings.smoothing);
        engine.step(watts, 0.04, settings, 0.5 + 0.3 * std::sin(13 * t) + 0.2 * std::sin(29 * t));
        benchmark::DoNotOptimize(engine.brightness);
    }
};

void BM_DemoTick(benchmark::State& state)
{
    ensureApplication();
    RunningDemo demo;
    if (!demo.start()) {
        state.SkipWithError("the demo session did not run with ten lamps");
        return;
    }
    for (auto _ : state)
        demo.tick();
    if (demo.model.phase() != SessionPhase::running)
        state.SkipWithError("the session left the running phase");
    state.counters["frames"] = double(demo.model.frames());
}

void BM_TickFloor(benchmark::State& state)
{
    TickFloor floor;
    for (auto _ : state)
        floor();
}

// The tick beside its floor in one run, for the table scripts/bench ends with.
void BM_DemoTickAgainstItsFloor(benchmark::State& state)
{
    ensureApplication();
    RunningDemo demo;
    if (!demo.start()) {
        state.SkipWithError("the demo session did not run with ten lamps");
        return;
    }
    TickFloor floor;
    FloorComparison::compare(
        state, demoFloor, [&] { demo.tick(); }, floor, 2.5);
    if (demo.model.phase() != SessionPhase::running)
        state.SkipWithError("the session left the running phase");
}

BENCHMARK(BM_TickFloor);
BENCHMARK(BM_DemoTick);
BENCHMARK(BM_DemoTickAgainstItsFloor);

} // namespace
