#pragma once

#include "App/AppModel.h"
#include "support/FakeBleCentral.h"
#include "support/FakeBonjourBrowser.h"
#include "support/FakeMotionPreference.h"
#include "support/FakeProcessActivity.h"
#include "support/FakeTrainers.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"
#include "support/RecordingSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

static inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A controller on virtual time with every seam faked: a scripted Bluetooth central, a scripted Bonjour
// browser, no saved Bridge, a recording sound, and a data folder of its own.
struct AppModelRig {
    static inline const QString kickr = QStringLiteral("F1:22:33:44:55:66");

    ManualClock clock{1000.0};
    MemoryPreferences preferences;
    RecordingSound sound;
    FakeProcessActivity activity;
    SleepNotifier sleep;
    FakeMotionPreference motion;
    QTemporaryDir data;
    std::optional<QString> demoLamps;
    bool noDataLocation = false;       // the system reports no data folder
    FakeBleCentral* central = nullptr; // owned by the trainer link, made when it first needs one
    int centralsMade = 0;
    FakeBonjourBrowser* browser = nullptr; // owned by discovery
    int savedLoads = 0;                    // reconnects of the saved Bridge asked for
    // What the saved-Bridge reconnect finds: no pairing unless set; `holdSavedLoad` keeps it running.
    std::optional<HueReconnector::Connection> savedConnection;
    bool holdSavedLoad = false;
    std::optional<AppError> savedLoadFailure; // the reconnect fails with it
    std::uint16_t streamPort = HueStreamer::defaultPort;
    // The scripted keyring: what was saved, how often the pairing was removed, and failures to give.
    QList<HueCredentials> keyringSaves;
    int keyringRemovals = 0;
    std::optional<AppError> keyringSaveFailure;
    std::optional<AppError> keyringRemoveFailure;
    // Where clients made by a pairing connect, and what they trust.
    HueReconnector::ClientOptions pairingClient;
    std::unique_ptr<AppModel> model;

    // Waits that a cancel ended resume from the event loop: let them finish before the test ends, or
    // their coroutine frames outlive it.
    ~AppModelRig()
    {
        model.reset();
        QCoreApplication::sendPostedEvents();
    }

    AppModel& launch(const QStringList& arguments = {})
    {
        model.reset();
        central = nullptr;
        auto madeBrowser = std::make_unique<FakeBonjourBrowser>();
        browser = madeBrowser.get();
        AppServices::Hue hue;
        hue.loadSaved = [this](std::optional<QString>, CancelToken cancel) -> QCoro::Task<HueReconnector::Outcome> {
            ++savedLoads;
            if (holdSavedLoad) {
                co_await clock.wait(1e9, cancel);
                co_return HueReconnector::cancelledError();
            }
            if (savedLoadFailure)
                co_return *savedLoadFailure;
            co_return savedConnection;
        };
        hue.streamPort = streamPort;
        hue.client = pairingClient;
        hue.saveCredentials = [this](HueCredentials credentials) -> QCoro::Task<Result<void>> {
            if (keyringSaveFailure)
                co_return *keyringSaveFailure;
            keyringSaves.append(credentials);
            co_return Result<void>::success();
        };
        hue.removeCredentials = [this]() -> QCoro::Task<Result<void>> {
            if (keyringRemoveFailure)
                co_return *keyringRemoveFailure;
            ++keyringRemovals;
            co_return Result<void>::success();
        };
        model = std::make_unique<AppModel>(AppServices{
            .clock = clock,
            .preferences = preferences,
            .makeCentral =
                [this] {
                    auto made = std::make_unique<FakeBleCentral>(&clock);
                    central = made.get();
                    ++centralsMade;
                    central->addPeripheral(FakeTrainers::powerTrainer(kickr, QStringLiteral("KICKR")));
                    return made;
                },
            .browser = std::move(madeBrowser),
            .hue = std::move(hue),
            .sound = sound,
            .activity = activity,
            .sleep = sleep,
            .motion = motion,
            .dataLocation = noDataLocation ? QString() : data.path(),
            .arguments = QStringList{QStringLiteral("glowmill")} + arguments,
            .demoLamps = demoLamps,
        });
        return *model;
    }

    // A paired Bridge that answers nothing (no request is made of it) with the given resources, at
    // 127.0.0.1 on `port`.
    static HueReconnector::Connection bridgeWith(ManualClock& clock, const HueInventory& inventory,
                                                 quint16 port = HueAPI::defaultPort)
    {
        const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("001788fffe123456"),
                                     QStringLiteral("glowmill-application-key"),
                                     QStringLiteral("00112233445566778899aabbccddeeff")};
        Result<std::unique_ptr<HueAPI>> client = HueAPI::create(clock, pairing.host, pairing, std::nullopt, port);
        EXPECT_TRUE(client.ok());
        return {pairing, std::shared_ptr<HueAPI>(std::move(client).value()), inventory};
    }

    QString recoveryPath() const { return data.path() + QStringLiteral("/Glowmill/recovery.json"); }

    void writeRecovery(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(recoveryPath()).absolutePath());
        QFile file(recoveryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Moves virtual time; the controller's 0.04 s timer ticks on the way, and the central's events arrive.
    void run(double seconds)
    {
        clock.runFor(seconds, [this] {
            if (central)
                central->deliver();
        });
    }

    // Runs until `done` holds, for at most `limit` seconds of virtual time; true when it held.
    template <typename Done> bool runUntil(Done done, double limit = 30)
    {
        const double end = clock.now() + limit;
        while (!done()) {
            if (clock.now() >= end)
                return false;
            run(0.01);
        }
        return true;
    }

    // The trainer scanned, picked and streaming power, as the bike panel would have it.
    void connectTrainer()
    {
        TrainerConnection& trainer = model->trainer();
        trainer.scan();
        central->setState(BleCentralState::poweredOn);
        central->deliver();
        central->advertise(kickr);
        central->deliver();
        trainer.connect(kickr);
        central->deliver();
        ASSERT_TRUE(trainer.connectedName().has_value()) << trainer.status().toStdString();
    }

    void pedal(qint16 watts)
    {
        central->notify(kickr, TrainerConnection::power, FakeTrainers::cyclingPowerPayload(watts));
        central->deliver();
    }
};
