/*
 * Runs the demo pedal and plays a launch script. Each script step becomes its own coroutine that
 * waits out its delay on the clock, then passes its command to a switch that calls a control or
 * sets the watts. The steps start together, so a delay counts from the reading of the script, not
 * from the step before. Ending the driver expires the lifetime watch that a resumed step checks
 * before it touches any member.
 */
#include "App/DemoDriver.h"

#include "App/AssignAndNotify.h"

#include <algorithm>
#include <cmath>

// The inventory is built from m_lamps, so m_lamps must stay declared before m_inventory in the
// class.
DemoDriver::DemoDriver(Clock& clock, const std::optional<QString>& lampsVariable)
    : m_clock(clock), m_lamps(Demo::areaLamps(lampsVariable.value_or(QString()))), m_inventory(Demo::inventory(m_lamps))
{}

DemoDriver::~DemoDriver()
{
    end();
}

void DemoDriver::end()
{
    // Expired before the cancel, so a step that the cancel resumes already finds its owner gone
    // and performs nothing.
    m_lifetime.end();
    m_waits.cancel();
}

void DemoDriver::setOn(bool on)
{
    assignAndNotify(this, m_on, on, &DemoDriver::onChanged);
}

void DemoDriver::setWatts(double watts)
{
    assignAndNotify(this, m_watts, watts, &DemoDriver::wattsChanged);
}

void DemoDriver::setAutomatic(bool automatic)
{
    assignAndNotify(this, m_automatic, automatic, &DemoDriver::automaticChanged);
}

std::optional<double> DemoDriver::pace(double t)
{
    // Five 0.04 s ticks make 0.2 s even where the sum of their times rounds a hair below it.
    if (t - m_lastSample < pacing - 1e-9)
        return std::nullopt;
    // Set to the tick's own time, not moved on by 0.2 s, so a late tick is followed by a full
    // interval and no catching up.
    m_lastSample = t;
    // The automatic pedal swings between 45 and 205 W around 125 W, one full swing in about 37.7 s
    // (2π · 6).
    if (m_automatic)
        setWatts(std::max(0.0, 125 + 80 * std::sin(t / 6)));
    return m_watts;
}

void DemoDriver::runScript(const QString& text, Controls controls)
{
    // The steps outlive this call, so they share ownership of one copy of the controls.
    const auto shared = std::make_shared<const Controls>(std::move(controls));
    for (const Demo::Step& step : Demo::script(text))
        runStep(step, shared);
}

QCoro::Task<> DemoDriver::runStep(Demo::Step step, std::shared_ptr<const Controls> controls)
{
    const LifetimeWatch alive = m_lifetime.watch();
    co_await m_clock.wait(step.delay, m_waits);
    if (alive.expired())
        co_return;
    perform(Demo::command(step.command), *controls);
}

void DemoDriver::perform(const Demo::Command& command, const Controls& controls)
{
    using Kind = Demo::Command::Kind;
    switch (command.kind) {
    case Kind::none:
        return;
    case Kind::start:
        controls.start();
        return;
    case Kind::pause:
        controls.pause();
        return;
    case Kind::stop:
        controls.stop();
        return;
    case Kind::again:
        controls.again();
        return;
    case Kind::free:
        controls.mode(GeneratorMode::free);
        return;
    case Kind::challenge:
        controls.mode(GeneratorMode::challenge);
        return;
    case Kind::rattle:
        controls.rattleTest();
        return;
    case Kind::setup:
        controls.setup(std::nullopt);
        return;
    case Kind::bike:
        controls.setup(SetupItem::bike);
        return;
    case Kind::bridge:
        controls.setup(SetupItem::bridge);
        return;
    case Kind::lamps:
        controls.setup(SetupItem::lamps);
        return;
    case Kind::watts:
        // perform is public, so the range is enforced here too: -20 sets 0, while NaN or infinity
        // leaves the pedal as it was.
        if (std::isfinite(command.watts))
            setWatts(std::max(0.0, command.watts));
        return;
    }
}
