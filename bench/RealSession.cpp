#include "RealSession.h"

#include "support/FakeTrainers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kickr = QStringLiteral("F1:22:33:44:55:66");

// Reports no service at all; the session needs none, because its connection comes from
// hue.loadSaved.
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

// A fixed answer, so a run does not depend on the desktop settings of the machine.
class MotionAllowed final : public MotionPreference {
public:
    bool reduceMotion() const override { return false; }
};

// Kind 2 with index 13 gives "f0000002-0000-4000-8000-000000000013": the kind is in hex, the index
// in decimal digits padded to twelve.
QString fillerID(int kind, int index)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(0xf0000000u + unsigned(kind), 8, 16, QLatin1Char('0'))
        .arg(index, 12, 10, QLatin1Char('0'));
}

QJsonObject ref(const QString& rid, const char* rtype)
{
    return QJsonObject{{"rid", rid}, {"rtype", rtype}};
}

// The home's list with resources of a large home after it, up to `total`: per group of ten a device with
// its lamp, eight more lamps, and a room; every fifth group another Entertainment area, so that the
// areas to look through are many too.
QByteArray withFiller(const QByteArray& list, int total)
{
    QJsonObject reply = QJsonDocument::fromJson(list).object();
    QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    // Every pass appends exactly one resource, so the list ends at `total` even if that cuts a
    // group short. A list already that long gets nothing added.
    for (int i = 0; data.size() < total; ++i) {
        const int group = i / 10;
        const QString device = fillerID(1, group);
        switch (i % 10) {
        case 0:
            data.append(QJsonObject{{"id", device},
                                    {"type", "device"},
                                    {"metadata", QJsonObject{{"name", QStringLiteral("Device %1").arg(group)}}},
                                    {"services", QJsonArray{ref(fillerID(2, i), "light")}}});
            break;
        case 9:
            // The area takes the place of the group's room: i = 9 and i = 59 (groups 0 and 5) add
            // areas, i = 49 (group 4) a room. A thousand filler entries hold 20 areas and 80
            // rooms.
            if (group % 5 == 0) {
                data.append(QJsonObject{
                    {"id", fillerID(3, group)},
                    {"type", "entertainment_configuration"},
                    {"metadata", QJsonObject{{"name", QStringLiteral("Area %1").arg(group)}}},
                    {"status", "inactive"},
                    {"channels",
                     QJsonArray{QJsonObject{
                         {"channel_id", 0},
                         {"members", QJsonArray{QJsonObject{{"service", ref(fillerID(4, group), "entertainment")},
                                                            {"index", 0}}}}}}}});
            } else {
                data.append(QJsonObject{{"id", fillerID(5, group)},
                                        {"type", "room"},
                                        {"metadata", QJsonObject{{"name", QStringLiteral("Room %1").arg(group)}}},
                                        {"children", QJsonArray{ref(device, "device")}}});
            }
            break;
        default:
            data.append(QJsonObject{{"id", fillerID(2, i)},
                                    {"type", "light"},
                                    {"owner", ref(device, "device")},
                                    {"metadata", QJsonObject{{"name", QStringLiteral("Far lamp %1").arg(i)}}},
                                    {"on", QJsonObject{{"on", true}}},
                                    {"dimming", QJsonObject{{"brightness", 40.0}}},
                                    {"color", QJsonObject{{"xy", QJsonObject{{"x", 0.45}, {"y", 0.41}}}}}});
            break;
        }
    }
    // Replaces the data alone; the reply's other keys stay as the home wrote them.
    reply.insert(QStringLiteral("data"), data);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

FakeHueHome tenLamps()
{
    QList<FakeHueHome::Channel> channels;
    for (int i = 0; i < 10; ++i)
        channels.append(FakeHueHome::Channel{i, {i}});
    return FakeHueHome::withLamps(10, channels);
}

} // namespace

// Held by pointer, so the header can do without these types. It is declared before the model and
// therefore outlives it.
struct RealSession::Quiet {
    NoActivity activity;
    SleepNotifier sleep;
    MotionAllowed motion;
};

// Ends either with a model or with m_failure set and m_model null; it does not throw for a missing
// certificate or client itself.
RealSession::RealSession(Clock& clock, quint16 streamPort, int resources, std::optional<GeneratorSettings> settings,
                         std::function<void()> waitStep)
    : m_clock(clock), m_waitStep(std::move(waitStep)), m_certificates(TestCertificates::make()), m_home(tenLamps()),
      m_quiet(std::make_unique<Quiet>())
{
    if (!m_certificates) {
        m_failure = QStringLiteral("no test certificates (openssl)");
        return;
    }
    m_bridge = std::make_unique<FakeHueBridge>(m_certificates->bridge);
    m_bridge->routeTypicalBridge();
    m_home.serve(*m_bridge);
    m_resourceList = withFiller(m_home.resourceList(), resources);
    // Counted from the finished list rather than taken from the argument, as the two differ when
    // fewer resources are asked for than the home has.
    m_resources = int(QJsonDocument::fromJson(m_resourceList).object().value(QStringLiteral("data")).toArray().size());
    // Every fetch of the inventory gets the large list; the area's own routes stay the home's.
    m_bridge->route("GET", "/clip/v2/resource", FakeHueBridge::Answer::json(m_resourceList));
    // The home's area and all its lamps, as a player who chose them before; with the filler's areas
    // beside it the controller would otherwise take the first by name.
    m_preferences.setString(QStringLiteral("areaID"), QString::fromLatin1(FakeHueHome::areaID));
    QStringList lamps;
    for (int i = 0; i < m_home.lamps.size(); ++i)
        lamps.append(QString::fromLatin1(FakeHueHome::lampID(i)));
    m_preferences.setStringList(QStringLiteral("selectedLights"), lamps);
    // The key stays unset when no settings are given or when they yield no JSON; the session is
    // built all the same.
    if (settings) {
        if (const std::optional<QByteArray> json = settings->toJson())
            m_preferences.setData(QStringLiteral("generatorSettings"), *json);
    }

    const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("00e41290957ce8b5"),
                                 QString::fromLatin1(FakeHueBridge::applicationKey),
                                 QString::fromLatin1(FakeHueBridge::clientKey)};
    auto client =
        HueAPI::create(clock, pairing.host, pairing, std::nullopt, m_bridge->port(), QList{m_certificates->root});
    // Decoded from the same bytes the Bridge serves, so the inventory the model starts with
    // matches what a later fetch returns.
    const auto decoded = HueInventory::decode(m_resourceList);
    if (!client || !decoded) {
        m_failure = QStringLiteral("no client for the fake Bridge");
        return;
    }
    const HueReconnector::Connection connection{pairing, std::shared_ptr<HueAPI>(std::move(client).value()),
                                                decoded->inventory};
    AppServices::Hue hue;
    // Ignores its arguments and awaits nothing, so the connection is there as soon as the task
    // runs. Each call returns a copy that shares the one client.
    hue.loadSaved = [connection](std::optional<QString>, CancelToken) -> QCoro::Task<HueReconnector::Outcome> {
        co_return std::optional(connection);
    };
    hue.streamPort = streamPort;
    m_model = std::make_unique<AppModel>(AppServices{
        .clock = clock,
        .preferences = m_preferences,
        .makeCentral =
            [this] {
                // The model owns the central; m_central only points to it and is null until the
                // model calls this.
                auto made = std::make_unique<FakeBleCentral>(&m_clock);
                m_central = made.get();
                m_central->addPeripheral(FakeTrainers::powerTrainer(kickr, QStringLiteral("KICKR")));
                return made;
            },
        .browser = std::make_unique<NoBrowser>(),
        .hue = std::move(hue),
        .sound = m_sound,
        .activity = m_quiet->activity,
        .sleep = m_quiet->sleep,
        .motion = m_quiet->motion,
        .dataLocation = m_data.path(),
        .arguments = {QStringLiteral("glowmill")},
        .demoLamps = std::nullopt,
    });
}

// Has to be defined in this file, where Quiet is complete, for its unique_ptr to delete it.
RealSession::~RealSession()
{
    // The controller first: it stops the stream and the requests that use the Bridge.
    m_model.reset();
}

// Needs the central to exist. The fraction is dropped (150.7 is sent as 150), and the value must
// fit in 16 signed bits.
void RealSession::pedal(double watts)
{
    m_central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(qint16(watts)));
    m_central->deliver();
}

bool RealSession::settle(const std::function<bool()>& done)
{
    // Real time, not m_clock: a manual clock that stands still cannot stretch the limit.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents();
        if (m_waitStep)
            m_waitStep();
        // A sample on each pass keeps the trainer from falling silent during a long wait. It comes
        // after waitStep, so it arrives at the time the clock was moved to.
        pedal(150);
    }
    // Asked once more, so a condition met in the last pass counts even though the time is up.
    return done();
}

std::optional<QString> RealSession::startToCountdown()
{
    // Must come before the first use of m_model, which is null after a failure.
    if (m_failure)
        return m_failure;
    TrainerConnection& trainer = m_model->trainer();
    // m_central is used straight after this, so the central has to exist by the time scan()
    // returns.
    trainer.scan();
    m_central->setState(BleCentralState::poweredOn);
    m_central->deliver();
    // Each step is delivered before the next, so the trainer has been seen by the time connect()
    // names it.
    m_central->advertise(kickr);
    m_central->deliver();
    trainer.connect(kickr);
    m_central->deliver();
    // Sent here because settle sends nothing when the Bridge is already connected.
    pedal(150);
    // The result is not needed: after a timeout canStart() decides, and blockerText() gives a
    // closer reason.
    settle([this] { return m_model->hueConnected(); });
    if (!m_model->canStart())
        return QStringLiteral("cannot start: ") + m_model->blockerText();
    m_model->start();
    // Waits for the countdown alone, so a start that fails is reported only after the full 20 s,
    // with the model's error text.
    if (!settle([this] { return m_model->phase() == SessionPhase::countdown; }))
        return QStringLiteral("no countdown: ") + m_model->errorText();
    return std::nullopt;
}
