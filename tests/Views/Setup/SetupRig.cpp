/*
 * The rig runs the real AppModel on fakes, so that QML tests can play the setup steps: Bluetooth,
 * trainers, Bridge discovery and pairing. Both launch methods tear down the old controller, then
 * its Bridge, and end in start(), which builds a new set of services around the rig's manual
 * clock. The rig keeps plain pointers to the fake central and browser, which are handed over to
 * the controller, and uses them to feed in events. Flags that a test sets are read at the moment a
 * request arrives, so they can change during a pairing.
 */
#include "SetupRig.h"

#include "App/Demo.h"
#include "support/FakeHueBridge.h"
#include "support/FakeTrainers.h"
#include "support/TestCertificates.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A Bridge reports a pairing failure as an array holding one object with an "error" member, and
// this builds that shape.
QByteArray pairingError(int type, const QString& description)
{
    const QJsonObject error{{QStringLiteral("type"), type},
                            {QStringLiteral("address"), QString()},
                            {QStringLiteral("description"), description}};
    return QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("error"), error}}}).toJson(QJsonDocument::Compact);
}

} // namespace

SetupRig::SetupRig(QObject* parent) : QObject(parent)
{
    launch();
}

SetupRig::~SetupRig()
{
    // Waits and requests that the controller's end cancelled resume from the event loop: let them now,
    // while the clock lives, or a pairing still running at the end leaves its coroutine frames behind.
    m_model.reset();
    m_bridge.reset();
    // processEvents() leaves deferred deletes alone, so they are sent explicitly. Handling events
    // can queue further deletes, hence more than one pass.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void SetupRig::launch(int bridgeLamps, bool holdReconnect)
{
    // The controller goes first: its clients may still talk to the Bridge.
    m_model.reset();
    m_bridge.reset();
    m_pairingClient = {};
    start(bridgeLamps, holdReconnect);
}

bool SetupRig::launchWithBridgeToPair()
{
    m_model.reset();
    m_bridge.reset();
    m_pairingClient = {};
    // What an earlier launch scripted or recorded is dropped, so each pairing starts with the link
    // button not pressed and an empty request list.
    m_linkButtonPressed = false;
    m_holdPairing = false;
    m_pairingRefusal.clear();
    m_bridgeRequests.clear();
    // The certificates are made once and kept for later launches.
    if (!m_certificates)
        m_certificates = TestCertificates::make();
    // Even without certificates a controller is started, so the QML still has a model to bind to;
    // false tells the test that there is no Bridge.
    if (!m_certificates) {
        start(0, false);
        return false;
    }
    m_bridge = std::make_unique<FakeHueBridge>(m_certificates->bridge);
    m_bridge->routeTypicalBridge();
    // The refusal wins over the link button. With neither set the answer is error 101, so a client
    // that keeps asking succeeds on the first request after the button is pressed.
    m_bridge->route("POST", "/api", [this](const FakeHueBridge::Request&) {
        FakeHueBridge::Answer answer =
            !m_pairingRefusal.isEmpty() ? FakeHueBridge::Answer::json(pairingError(7, m_pairingRefusal))
            : m_linkButtonPressed
                ? FakeHueBridge::Answer::json(QByteArray(R"([{"success":{"username":")") +
                                              FakeHueBridge::applicationKey + R"(","clientkey":")" +
                                              FakeHueBridge::clientKey + R"("}}])")
                : FakeHueBridge::Answer::json(pairingError(101, QStringLiteral("link button not pressed")));
        if (m_holdPairing)
            answer.heldBack();
        return answer;
    });
    connect(m_bridge.get(), &FakeHueBridge::requestReceived, this, [this](const FakeHueBridge::Request& request) {
        m_bridgeRequests.append(QString::fromLatin1(request.method + ' ' + request.path));
    });
    // Set before start(), which copies it into the services: the fake's port, and the root that
    // vouches for its certificate.
    m_pairingClient = {m_bridge->port(), QList{m_certificates->root}};
    start(0, false);
    return true;
}

// The previous controller must be gone by now: the preferences it refers to are replaced here, and
// the old central pointer is dropped. The clock and the data folder are kept, so files written by
// one launch are still there for the next.
void SetupRig::start(int bridgeLamps, bool holdReconnect)
{
    m_central = nullptr;
    m_keyring.clear();
    m_preferences = std::make_unique<MemoryPreferences>();
    m_holdReconnect = holdReconnect;
    m_saved.reset();
    // With no lamps asked for, or if the client can't be made, m_saved stays empty and loadSaved
    // reports that nothing was saved.
    if (bridgeLamps > 0) {
        const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("001788fffe123456"),
                                     QStringLiteral("glowmill-application-key"),
                                     QStringLiteral("00112233445566778899aabbccddeeff")};
        Result<std::unique_ptr<HueAPI>> client = HueAPI::create(m_clock, pairing.host, pairing);
        if (client.ok())
            m_saved = HueReconnector::Connection{pairing, std::shared_ptr<HueAPI>(std::move(client).value()),
                                                 Demo::inventory(bridgeLamps)};
    }

    auto browser = std::make_unique<FakeBonjourBrowser>();
    // The plain pointer is taken before the browser is moved into the services.
    m_browser = browser.get();
    AppServices::Hue hue;
    hue.client = m_pairingClient;
    hue.saveCredentials = [this](HueCredentials credentials) -> QCoro::Task<Result<void>> {
        m_keyring.append(credentials);
        co_return Result<void>::success();
    };
    hue.loadSaved = [this](std::optional<QString>, CancelToken cancel) -> QCoro::Task<HueReconnector::Outcome> {
        if (m_holdReconnect) {
            // In practice only cancelling ends a wait of 1e9 virtual seconds, so the reconnect
            // stays pending for as long as a test needs it.
            co_await m_clock.wait(1e9, cancel);
            co_return HueReconnector::cancelledError();
        }
        co_return m_saved;
    };
    m_model = std::make_unique<AppModel>(AppServices{
        .clock = m_clock,
        .preferences = *m_preferences,
        .makeCentral =
            [this] {
                // m_central is null until the controller asks for a central, which is why the
                // Bluetooth methods check it first.
                auto made = std::make_unique<FakeBleCentral>(&m_clock);
                m_central = made.get();
                return made;
            },
        .browser = std::move(browser),
        .hue = std::move(hue),
        .sound = m_sound,
        .activity = m_activity,
        .sleep = m_sleep,
        .motion = m_motion,
        .dataLocation = m_data.path(),
        .arguments = QStringList{QStringLiteral("glowmill")},
        .demoLamps = std::nullopt,
    });
    // The drawn items step on the controller's ticks, as in the program.
    connect(m_model.get(), &AppModel::ticked, &m_viewClock, &ViewClock::ticked);
    // Tells QML to read the model again, since the old one has been destroyed.
    emit modelChanged();
}

// The fake central's pending events are delivered as virtual time runs, so Bluetooth answers
// arrive during the run and not only after it.
void SetupRig::run(double seconds)
{
    m_clock.runFor(seconds, [this] {
        if (m_central)
            m_central->deliver();
    });
}

void SetupRig::bluetoothOn()
{
    if (!m_central)
        return;
    m_central->setState(BleCentralState::poweredOn);
    m_central->deliver();
}

void SetupRig::advertise(const QString& address, const QString& name, int rssi, bool roadFeel)
{
    if (!m_central)
        return;
    // The peripheral is added before it is advertised, because the advertisement names it by
    // address alone. roadFeel picks which kind of fake trainer it is.
    m_central->addPeripheral(roadFeel ? FakeTrainers::tacx(address, name) : FakeTrainers::powerTrainer(address, name));
    m_central->advertise(address, rssi);
    m_central->deliver();
}

void SetupRig::pedal(int watts)
{
    // Without a connected trainer this does nothing. The power is sent as a signed 16-bit number,
    // so watts must stay within 32767.
    if (!m_central || m_model->trainer().connectedName() == std::nullopt)
        return;
    // The connected trainer is the one the link names; the fake's peripherals share the measurement.
    for (const TrainerDevice& device : m_model->trainer().devices())
        m_central->notify(device.id, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(qint16(watts)));
    m_central->deliver();
}

void SetupRig::findBridge(const QString& name, const QString& host, const QString& bridgeID)
{
    if (!m_browser)
        return;
    const BonjourBrowser::ServiceID service = m_browser->announce();
    if (service == 0)
        return;
    // The Bridge's id travels as a "bridgeid=" text record beside its name and address.
    m_browser->answer(service, {name, {QHostAddress(host)}, QList<QByteArray>{"bridgeid=" + bridgeID.toUtf8()}});
}

void SetupRig::failDiscovery()
{
    if (m_browser)
        m_browser->fail();
}

void SetupRig::impersonateOtherBridge()
{
    // The Bridge keeps its port and routes and changes only its certificate, as if another Bridge
    // now answered at the same address.
    if (m_bridge && m_certificates)
        m_bridge->setIdentity(m_certificates->otherBridge);
}

void SetupRig::unplugBridge()
{
    m_bridge.reset();
}

void SetupRig::releasePairingAnswers()
{
    // Clearing the flag lets later requests be answered at once; those already waiting are then
    // released.
    m_holdPairing = false;
    if (m_bridge)
        m_bridge->releaseHeld();
}

int SetupRig::pairingRequestCount() const
{
    // Counts the logged pairing requests, including those that were refused.
    return int(m_bridgeRequests.count(QStringLiteral("POST /api")));
}

QStringList SetupRig::keyringSaves() const
{
    // The ids come in the order they were saved, and a pairing saved twice appears twice.
    QStringList bridgeIDs;
    for (const HueCredentials& saved : m_keyring)
        bridgeIDs.append(saved.bridgeID);
    return bridgeIDs;
}
