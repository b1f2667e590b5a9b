#include "App/AppModel.h"
#include "App/AppServices.h"
#include "App/SoundFX/QtSoundOutput.h"
#include "App/SoundFX/SoundFX.h"
#include "Connections/HueDiscovery/AvahiBrowser.h"
#include "Connections/TrainerConnection/QtBleCentral.h"
#include "Platform/Announcer.h"
#include "Platform/ApplicationId.h"
#include "Platform/AtSpiScreenReader.h"
#include "Platform/DesktopProcessActivity.h"
#include "Platform/LogindSleepNotifier.h"
#include "Platform/PortalMotionPreference.h"
#include "Platform/QtSpeechEngine.h"
#include "Platform/SettingsPreferences.h"
#include "Platform/SingleInstance.h"
#include "Platform/SystemClock.h"
#include "Platform/TerminationSignals.h"
#include "Updates/AppUpdates.h"
#include "Updates/FeedUpdaterController.h"
#include "Updates/InformationDictionary.h"
#include "Updates/UpdateInstallLocation.h"
#include "Views/Shell/GlowmillApp.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QIcon>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>
#include <optional>

// For a statically linked QML module: the macro refers to the plugin, which the linker could
// otherwise leave out.
Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

namespace {

// Without a display Qt would abort on its platform plugin; say why in one line instead.
bool displayReachable()
{
    // A variable set to nothing counts as unset. QT_QPA_PLATFORM suffices alone, as it may name a
    // platform that needs no display server, such as offscreen.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Keeps an unset variable (no value) apart from one set to an empty text (an empty string).
std::optional<QString> environmentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread leaves the two signals to the quit gate.
    TerminationSignals::block();

    if (!displayReachable()) {
        std::fprintf(stderr, "glowmill: no display to show its windows on (DISPLAY and WAYLAND_DISPLAY are unset)\n");
        return 1;
    }

    // Read before Qt's X11 plugin takes the startup id out of the environment.
    const QVariantMap launch = SingleInstance::platformData(QProcessEnvironment::systemEnvironment());
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Glowmill"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    // The install's icon, through the icon theme (hicolor) it is installed into.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(applicationId)));

    // Before anything reads the recovery record or reaches a device: that belongs to the running one.
    SingleInstance instance(QDBusConnection::sessionBus(),
                            [] { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); });
    switch (instance.claim(launch)) {
    case SingleInstance::Claim::first:
        break;
    case SingleInstance::Claim::activatedOther:
        return 0;
    case SingleInstance::Claim::otherRunning:
        // Glowmill runs, as the launch asked; only the window could not be brought forward.
        std::fprintf(stderr, "Glowmill is already running.\n");
        return 0;
    }

    SystemClock clock;
    const std::unique_ptr<SettingsPreferences> preferences = SettingsPreferences::standard();
    SoundFX sound(clock, std::make_unique<QtSoundOutput>());
    // The desktop's session services; each does without, quietly, where its bus or service is missing.
    DesktopProcessActivity activity(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    LogindSleepNotifier sleep(QDBusConnection::systemBus());
    PortalMotionPreference motion(QDBusConnection::sessionBus());
    AtSpiScreenReader screenReader(QDBusConnection::sessionBus());
    QtSpeechEngine speech;
    Announcer announcer(screenReader, speech);

    AppModel model(AppServices{
        .clock = clock,
        .preferences = *preferences,
        .makeCentral = [] { return std::make_unique<QtBleCentral>(); },
        .browser = std::make_unique<AvahiBrowser>(clock),
        .hue = AppServices::Hue::standard(clock),
        .sound = sound,
        .activity = activity,
        .sleep = sleep,
        .motion = motion,
        .dataLocation = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        .arguments = QGuiApplication::arguments(),
        .demoLamps = environmentValue("GLWM_DEMO_LAMPS"),
    });

    GlowmillApp app(model, *preferences);
    app.setAnnouncer(&announcer);
    const QVariantMap information = InformationDictionary::compiledIn();
    AppUpdates updates(clock,
                       FeedUpdaterController::factory(FeedUpdater::Setup{
                           .clock = clock,
                           .preferences = *preferences,
                           .relauncher = app.delegate(),
                           .information = information,
                           .currentBuild = InformationDictionary::build(),
                           .location = UpdateInstallLocation::running(),
                           .roots = std::nullopt,
                       }),
                       information);
    app.setUpdates(&updates);
    // An update's new program starts while this one ends: it must be able to claim the session.
    app.delegate().setBeforeLaunch([&instance] { instance.release(); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &GlowmillApp::bringForward);
    QObject::connect(&app, &GlowmillApp::terminate, &application, [] { QCoreApplication::exit(0); });

    QQmlApplicationEngine engine;
    if (!app.load(engine))
        return 1;
    return QGuiApplication::exec();
}
