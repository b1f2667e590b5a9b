#pragma once

#include "App/SoundPlayer.h"
#include "Connections/HueAPI/HueCredentials.h"
#include "Connections/HueDiscovery/BonjourBrowser.h"
#include "Connections/HueReconnector/HueReconnector.h"
#include "Connections/HueStreamer/HueStreamer.h"
#include "Connections/Result.h"
#include "Connections/TrainerConnection/TrainerConnection.h"
#include "Platform/CancelToken.h"
#include "Platform/Clock.h"
#include "Platform/MotionPreference.h"
#include "Platform/Preferences.h"
#include "Platform/ProcessActivity.h"
#include "Platform/SleepNotifier.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Everything the controller is given instead of making it itself: time, storage, the device back-ends,
// the desktop's services and what the process was started with. The program fills it with the real
// pieces; tests with fakes. The referenced objects must outlive the controller.
struct AppServices {
    // How the controller reaches a Hue Bridge beyond its own client code.
    struct Hue {
        // The saved pairing as a working connection (keyring, client, inventory); none when nothing is
        // saved. Given the Bridge ID a pending light recovery belongs to.
        std::function<QCoro::Task<HueReconnector::Outcome>(std::optional<QString> expectedBridgeID, CancelToken)>
            loadSaved;
        // Where clients made by a pairing connect, and the roots they trust.
        HueReconnector::ClientOptions client;
        // The Entertainment stream's UDP port.
        std::uint16_t streamPort = HueStreamer::defaultPort;
        // The keyring's pairing record.
        std::function<QCoro::Task<Result<void>>(HueCredentials)> saveCredentials;
        std::function<QCoro::Task<Result<void>>()> removeCredentials;

        // The real Bridge: the shipped Hue roots, port 443, the user's keyring.
        static Hue standard(Clock& clock);
    };

    Clock& clock;
    Preferences& preferences;
    TrainerConnection::CentralFactory makeCentral;
    std::unique_ptr<BonjourBrowser> browser;
    Hue hue;
    SoundPlayer& sound;
    ProcessActivity& activity;
    SleepNotifier& sleep;
    MotionPreference& motion;
    QString dataLocation;             // the user's data folder; the light-recovery record lives below it
    QStringList arguments;            // as QCoreApplication::arguments() gives them, the program first
    std::optional<QString> demoLamps; // the environment's "GLWM_DEMO_LAMPS", absent when unset
};
