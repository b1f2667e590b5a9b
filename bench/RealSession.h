#pragma once

#include "App/AppModel.h"
#include "App/SilentSound.h"
#include "support/FakeBleCentral.h"
#include "support/FakeHueBridge.h"
#include "support/FakeHueHome.h"
#include "support/MemoryPreferences.h"
#include "support/TestCertificates.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// A real session on the controller's test seams, as the tests run one: a paired fake Bridge over HTTPS
// on loopback whose home has ten lamps, each its own channel of the area, plus filler resources up to
// the size asked for; a fake Bluetooth central with one power trainer; and the DTLS peer's port for the
// light stream. The clock is the caller's: a manual one for ticks timed one by one, the real one for
// the controller's own 40 ms timer.
class RealSession {
public:
    // `resources` is the size of the Bridge's resource list (at least the home's own); `settings`, when
    // given, are the player's stored ones. `waitStep` is called while waiting on the sockets, to move
    // a manual clock a little.
    RealSession(Clock& clock, quint16 streamPort, int resources, std::optional<GeneratorSettings> settings = {},
                std::function<void()> waitStep = {});
    ~RealSession();
    RealSession(const RealSession&) = delete;
    RealSession& operator=(const RealSession&) = delete;

    // Connects the trainer and the Bridge and starts the session, up to its countdown. The reason it
    // did not get there, or nothing.
    std::optional<QString> startToCountdown();

    // One power sample from the trainer, delivered at once.
    void pedal(double watts);

    AppModel& model() { return *m_model; }
    // The number of resources the Bridge's list holds.
    int resources() const { return m_resources; }

private:
    // Pumps the sockets in real time, pedalling, until `done` or 20 s.
    bool settle(const std::function<bool()>& done);

    Clock& m_clock;
    std::function<void()> m_waitStep;
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<FakeHueBridge> m_bridge;
    FakeHueHome m_home;
    QByteArray m_resourceList;
    int m_resources = 0;
    MemoryPreferences m_preferences;
    SilentSound m_sound;
    QTemporaryDir m_data;
    struct Quiet;
    std::unique_ptr<Quiet> m_quiet;
    FakeBleCentral* m_central = nullptr;
    std::unique_ptr<AppModel> m_model;
    std::optional<QString> m_failure;
};
