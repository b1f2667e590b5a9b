// A headless Glowmill controller for whole-process tests: the real AppModel on the system clock, with a
// scripted trainer that keeps pedalling, paired with a fake Bridge on loopback. It reports on stdout,
// one line each, and is meant to be killed by the test while a session runs.
//
//   SessionDriver start   <data dir> <bridge port> <stream port> <root certificate file>
//       starts a session as soon as it may and prints "streaming" once the countdown runs.
//   SessionDriver recover <data dir> <bridge port> <stream port> <root certificate file>
//       prints "pending <blocker text>" when a recovery waits, restores the lamps, prints
//       "restored <error text>" and ends.
#include "App/AppModel.h"
#include "App/SilentSound.h"
#include "Platform/SystemClock.h"
#include "support/FakeBleCentral.h"
#include "support/FakeBonjourBrowser.h"
#include "support/FakeMotionPreference.h"
#include "support/FakeTrainers.h"
#include "support/MemoryPreferences.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QTimer>

#include <cstdio>

namespace {

// The keys of the fake Bridge's typical routes.
constexpr const char* applicationKey = "fake-application-key-0123456789abcdefABCD";
constexpr const char* clientKey = "0123456789ABCDEF0123456789ABCDEF";
const QString kickr = QStringLiteral("F1:22:33:44:55:66");

class NoActivity final : public ProcessActivity {
public:
    void begin(const QString&) override {}
    void end() override {}
};

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 6 || (args[1] != "start" && args[1] != "recover")) {
        std::fputs("usage: SessionDriver start|recover <data> <bridge port> <stream port> <root.pem>\n", stderr);
        return 2;
    }
    const bool starting = args[1] == "start";
    const QList<QSslCertificate> roots = QSslCertificate::fromPath(args[5]);
    if (roots.isEmpty()) {
        std::fputs("no root certificate\n", stderr);
        return 2;
    }
    const auto bridgePort = quint16(args[3].toUInt());

    SystemClock clock;
    MemoryPreferences preferences;
    SilentSound sound;
    NoActivity activity;
    SleepNotifier sleep;
    FakeMotionPreference motion;
    FakeBleCentral* central = nullptr;

    AppServices::Hue hue;
    hue.streamPort = quint16(args[4].toUInt());
    hue.loadSaved = [&clock, bridgePort, roots](std::optional<QString>,
                                                CancelToken cancel) -> QCoro::Task<HueReconnector::Outcome> {
        const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("001788fffe23bfc2"),
                                     QString::fromLatin1(applicationKey), QString::fromLatin1(clientKey)};
        auto made = HueAPI::create(clock, pairing.host, pairing, std::nullopt, bridgePort, roots);
        if (!made)
            co_return made.error();
        std::shared_ptr<HueAPI> client(std::move(made).value());
        const Result<HueInventory> inventory = co_await client->inventory(cancel);
        if (!inventory)
            co_return inventory.error();
        co_return std::optional(HueReconnector::Connection{pairing, client, *inventory});
    };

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
        .browser = std::make_unique<FakeBonjourBrowser>(),
        .hue = std::move(hue),
        .sound = sound,
        .activity = activity,
        .sleep = sleep,
        .motion = motion,
        .dataLocation = args[2],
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

    bool announced = false;
    bool recovering = false;
    QTimer pedal;
    QObject::connect(&pedal, &QTimer::timeout, [&] {
        central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(150));
        central->deliver();
        if (starting) {
            if (model.canStart())
                model.start();
            if (!announced && model.phase() == SessionPhase::countdown) {
                announced = true;
                say(QStringLiteral("streaming"));
            }
            if (model.phase() == SessionPhase::idle && model.error())
                say(QStringLiteral("failed ") + *model.error());
            return;
        }
        if (!recovering && model.hueConnected() && model.recovery()) {
            recovering = true;
            say(QStringLiteral("pending ") + model.blockerText());
            model.recoverLights();
        } else if (recovering && model.phase() == SessionPhase::idle) {
            say(QStringLiteral("restored ") + model.errorText());
            application.quit();
        }
    });
    pedal.start(50);
    return application.exec();
}
