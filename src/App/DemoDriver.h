#pragma once

#include "App/Demo.h"
#include "App/SetupItem.h"
#include "GeneratorCore/Generator/GeneratorSettings.h"
#include "Platform/Clock.h"
#include "Platform/LifetimeWatch.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Demo mode's own state: whether it is on, the made-up inventory, the demo pedal and its pacing, and
// the launch script. The controller decides when demo mode may change and what changes with it.
class DemoDriver : public QObject {
    Q_OBJECT

public:
    static constexpr double pacing = 0.2; // seconds between two demo samples

    // `lampsVariable` is GLWM_DEMO_LAMPS's value, when set.
    DemoDriver(Clock& clock, const std::optional<QString>& lampsVariable);
    ~DemoDriver() override;
    // Ends every task now: a suspended one resumes to find its owner gone. For an owner whose
    // destructor still runs.
    void end();

    bool on() const { return m_on; }
    void setOn(bool on);

    int lamps() const { return m_lamps; }
    const HueInventory& inventory() const { return m_inventory; }
    static QString areaID() { return QString::fromLatin1(Demo::areaID); }
    QSet<QString> lampIDs() const { return Demo::lampIDs(m_lamps); }

    double watts() const { return m_watts; }
    void setWatts(double watts);
    bool automatic() const { return m_automatic; }
    void setAutomatic(bool automatic);

    // At the tick's time `t`: the pedal's watts when a demo sample is due (every 0.2 s), moving the
    // automatic pedal first; none between samples.
    std::optional<double> pace(double t);

    // What a launch script's commands do beyond the demo pedal, which the driver moves itself.
    struct Controls {
        std::function<void()> start;
        std::function<void()> pause;
        std::function<void()> stop; // with the lamps put back as they were
        std::function<void()> again;
        std::function<void(GeneratorMode)> mode;
        std::function<void()> rattleTest;
        // The setup screen with this item focused, or the first item not ready.
        std::function<void(std::optional<SetupItem>)> setup;
    };

    // Performs each step of a launch script at its time, while this driver lives.
    void runScript(const QString& text, Controls controls);
    void perform(const Demo::Command& command, const Controls& controls);

signals:
    void onChanged();
    void wattsChanged();
    void automaticChanged();

private:
    QCoro::Task<> runStep(Demo::Step step, std::shared_ptr<const Controls> controls);

    Clock& m_clock;
    const int m_lamps;
    const HueInventory m_inventory;
    bool m_on = false;
    double m_watts = 145;
    bool m_automatic = false;
    double m_lastSample = 0;
    CancelToken m_waits; // the script's waits end with the driver
    LifetimeWatch::Source m_lifetime;
};
