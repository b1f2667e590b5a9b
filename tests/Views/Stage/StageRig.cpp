/*
 * Puts a real AppModel on virtual time, with fakes for Bluetooth, the Bridge, preferences and
 * sound, and replaces the model whole at each launch. The public launches differ in what they
 * prepare and then share launch(), which builds the services, passes the model's ticks on to the
 * view clock and announces the new model. From then on a test moves time with run() and sends the
 * trainer's watts with pedal(); both also hand over what the fake central has queued.
 */
#include "StageRig.h"

#include "App/Demo.h"
#include "App/SessionStore.h"

#include "support/FakeBleCentral.h"
#include "support/FakeBonjourBrowser.h"
#include "support/FakeTrainers.h"
#include "support/LoopbackBridge.h"

#include <QCoreApplication>

namespace {

const QString kickr = QStringLiteral("F1:22:33:44:55:66");

} // namespace

StageRig::StageRig(QObject* parent) : QObject(parent)
{
    launchDemo();
}

StageRig::~StageRig()
{
    // A request still in flight resumes from the event loop once its client is gone: let it, while
    // the clock lives.
    m_model.reset();
    // processEvents() alone doesn't carry out deferred deletes, so they are sent by hand first.
    // The rounds repeat because a deletion can post further events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void StageRig::setScreenReader(bool running)
{
    if (running == m_screenReader.running())
        return;
    m_screenReader.set(running);
    emit screenReaderChanged();
}

void StageRig::launch(const QStringList& arguments, std::optional<HueReconnector::Connection> saved)
{
    // The old model goes before what it was built on: the preferences are replaced just below, and
    // m_central points to a central that was handed over to it.
    m_model.reset();
    m_central = nullptr;
    m_preferences = std::make_unique<MemoryPreferences>();
    AppServices::Hue hue;
    // Stands in for the stored pairing: every load answers with `saved`, and an empty one means a
    // start without a paired Bridge.
    hue.loadSaved = [saved](std::optional<QString>, CancelToken) -> QCoro::Task<HueReconnector::Outcome> {
        co_return saved;
    };
    m_model = std::make_unique<AppModel>(AppServices{
        .clock = m_clock,
        .preferences = *m_preferences,
        .makeCentral =
            [this] {
                auto made = std::make_unique<FakeBleCentral>(&m_clock);
                // Ownership passes to the caller with the return. The rig keeps a plain pointer,
                // null until a central is asked for, which is why run() and pedal() check it.
                m_central = made.get();
                m_central->addPeripheral(FakeTrainers::powerTrainer(kickr, QStringLiteral("KICKR")));
                return made;
            },
        .browser = std::make_unique<FakeBonjourBrowser>(),
        .hue = std::move(hue),
        .sound = m_sound,
        .activity = m_activity,
        .sleep = m_sleep,
        .motion = m_motion,
        .dataLocation = m_data.path(),
        .arguments = QStringList{QStringLiteral("glowmill")} + arguments,
        .demoLamps = std::nullopt,
    });
    // The drawn items step on the controller's ticks, as in the program.
    connect(m_model.get(), &AppModel::ticked, &m_viewClock, &ViewClock::ticked);
    // Sent last, so that bindings reading the model again find it complete and already connected
    // to the view clock.
    emit modelChanged();
}

void StageRig::launchDemo()
{
    launch({QStringLiteral("--demo")}, std::nullopt);
    GeneratorSettings settings = m_model->settings();
    settings.smoothing = 0;
    m_model->setSettings(settings);
    run(0.2);
}

bool StageRig::leaveRecoveryRecord()
{
    const Result<QString> path = SessionStore::recoveryURL(m_data.path());
    return path && SessionStore::save(
                       RecoveryRecord{"001788fffe23bfc2", QString::fromLatin1(Demo::areaID), std::nullopt, {}}, *path);
}

void StageRig::launchBare()
{
    launch({}, std::nullopt);
    run(0.2);
}

bool StageRig::launchWithBridge(bool holdStart)
{
    // The model goes before the loopback Bridge it may still be talking to. Held answers are set
    // up ahead of launch(), so that they are in place before the new model can ask.
    m_model.reset();
    m_loopback = std::make_unique<LoopbackBridge>();
    if (!m_loopback->startBridge())
        return false;
    if (holdStart)
        m_loopback->bridge->route("GET", "/clip/v2/resource",
                                  FakeHueBridge::Answer::fixture(QStringLiteral("resource.json")).heldBack());
    const std::optional<HueInventory> inventory = LoopbackBridge::readFixtureInventory();
    if (!inventory)
        return false;
    std::optional<HueReconnector::Connection> connection = m_loopback->pairedConnection(m_clock, *inventory);
    if (!connection)
        return false;
    launch({}, std::move(connection));
    if (!m_model->hueConnected())
        return false;

    // Each step needs the one before it: scan, power on, advertise, connect, first watts.
    // deliver() hands over the queued events in between, and without the 150 W at the end there
    // would be no reading to start on.
    TrainerConnection& trainer = m_model->trainer();
    trainer.scan();
    if (!m_central)
        return false;
    m_central->setState(BleCentralState::poweredOn);
    m_central->deliver();
    m_central->advertise(kickr);
    m_central->deliver();
    trainer.connect(kickr);
    m_central->deliver();
    pedal(150);
    return m_model->canStart();
}

void StageRig::releaseBridge()
{
    if (m_loopback)
        m_loopback->bridge->releaseHeld();
}

void StageRig::holdBridgeAnswers()
{
    if (!m_loopback)
        return;
    m_loopback->bridge->route("GET", "/clip/v2/resource",
                              FakeHueBridge::Answer::fixture(QStringLiteral("resource.json")).heldBack());
    m_loopback->bridge->route("PUT", "/clip/v2/resource/*",
                              FakeHueBridge::Answer::json(R"({"data":[],"errors":[]})").heldBack());
}

void StageRig::run(double seconds)
{
    m_clock.runFor(seconds, [this] {
        if (m_central)
            m_central->deliver();
    });
}

void StageRig::pedal(int watts)
{
    if (!m_central)
        return;
    // The power travels as a signed 16-bit number, so `watts` has to lie between -32768 and 32767
    // to arrive unchanged.
    m_central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(qint16(watts)));
    m_central->deliver();
}
