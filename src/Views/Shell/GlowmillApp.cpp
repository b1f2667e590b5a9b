#include "Views/Shell/GlowmillApp.h"

#include "App/AppModel.h"
#include "Platform/MotionPreference.h"
#include "Updates/AppUpdates.h"
#include "Views/Shell/GamePalette.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickGraphicsConfiguration>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(appLog, "com.tallowby.glowmill.views")

QUrl GlowmillApp::mainFile()
{
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Glowmill/Shell/Main.qml"));
}

GlowmillApp::GlowmillApp(AppModel& model, Preferences& preferences, QObject* parent)
    : QObject(parent), m_model(model), m_clock(model.clock()), m_quickStart(preferences)
{
    connect(&model.motion(), &MotionPreference::reduceMotionChanged, this, &GlowmillApp::reduceMotionChanged);
    connect(&m_delegate, &AppDelegate::terminate, this, &GlowmillApp::terminate);
    connect(&m_signals, &TerminationSignals::received, &m_delegate, &AppDelegate::requestQuit);
    // Closing the last window goes through the gate like every other request, never straight out.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, &m_delegate, &AppDelegate::requestQuit);
    connect(&model, &AppModel::busyForUpdatesChanged, this, &GlowmillApp::canCheckForUpdatesChanged);
    connect(&model, &AppModel::ticked, &m_clock, &ViewClock::ticked);
}

bool GlowmillApp::reduceMotion() const
{
    return m_model.motion().reduceMotion();
}

void GlowmillApp::setUpdates(AppUpdates* updates)
{
    if (m_updates || !updates)
        return;
    m_updates = updates;
    connect(updates, &AppUpdates::canCheckChanged, this, &GlowmillApp::canCheckForUpdatesChanged);
    connect(updates, &AppUpdates::controllerChanged, this, &GlowmillApp::canCheckForUpdatesChanged);
    connect(updates, &AppUpdates::controllerChanged, this, &GlowmillApp::followUpdater);
    emit canCheckForUpdatesChanged();
    followUpdater();
}

bool GlowmillApp::canCheckForUpdates() const
{
    // The wrapper would refuse the check anyway; the command says so before it is chosen.
    return m_updates && m_updates->controller() && m_updates->canCheck() && !m_model.busyForUpdates();
}

FeedUpdater* GlowmillApp::updater() const
{
    if (!m_updates || !m_updates->controller())
        return nullptr;
    return qobject_cast<FeedUpdater*>(&m_updates->controller()->updater());
}

void GlowmillApp::followUpdater()
{
    FeedUpdater* current = updater();
    if (current == m_followed)
        return;
    if (m_followed)
        m_followed->disconnect(this);
    m_followed = current;
    if (current)
        connect(current, &FeedUpdater::stateChanged, this, &GlowmillApp::showUpdateState);
    emit updaterChanged();
    showUpdateState();
}

void GlowmillApp::showUpdateState()
{
    if (!m_main || !m_followed)
        return;
    if (m_followed->state() != UpdateState::idle) {
        openWindow(QStringLiteral("update"));
        return;
    }
    // Built only when there was something to show.
    if (auto* shown = m_main->findChild<QQuickWindow*>(QStringLiteral("update")))
        shown->hide();
}

void GlowmillApp::checkForUpdates()
{
    if (canCheckForUpdates())
        m_updates->controller()->checkForUpdates();
}

bool GlowmillApp::load(QQmlApplicationEngine& engine)
{
    engine.setInitialProperties({
        {QStringLiteral("app"), QVariant::fromValue(this)},
        {QStringLiteral("model"), QVariant::fromValue(&m_model)},
        {QStringLiteral("information"), QVariant::fromValue(&m_information)},
        {QStringLiteral("quickStart"), QVariant::fromValue(&m_quickStart)},
    });
    engine.load(mainFile());
    for (QObject* root : engine.rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(root); window && window->objectName() == "main") {
            if (!m_main) {
                m_main = window;
                // Before its first frame, which the event loop draws.
                GamePalette::apply(*window);
                // The room behind everything is the only opaque layer, so a depth buffer saves no
                // drawing, and without a GPU its tests and writes over the whole window cost a few
                // milliseconds a frame. The picture is the same: the nodes are drawn in their order.
                // (A fresh configuration, as nothing else sets one: Qt 6.4 leaks a copy's detach.)
                QQuickGraphicsConfiguration graphics;
                graphics.setDepthBufferFor2D(false);
                window->setGraphicsConfiguration(graphics);
            }
            return window == m_main;
        }
    return false;
}

QQuickWindow* GlowmillApp::window(const QString& identifier) const
{
    if (!m_main)
        return nullptr;
    if (identifier == m_main->objectName())
        return m_main;
    if (auto* built = m_main->findChild<QQuickWindow*>(identifier))
        return built;
    QVariant made;
    QMetaObject::invokeMethod(m_main, "buildWindow", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, identifier));
    return qobject_cast<QQuickWindow*>(made.value<QObject*>());
}

void GlowmillApp::openWindow(const QString& identifier)
{
    QQuickWindow* shown = window(identifier);
    if (!shown)
        return;
    if (shown->isVisible())
        shown->raise();
    else
        shown->show();
    shown->requestActivate();
}

void GlowmillApp::openInformation(InformationTab tab)
{
    m_information.setTab(tab);
    openWindow(QStringLiteral("about"));
}

void GlowmillApp::openInformation(const QString& page)
{
    if (const std::optional<InformationTab> tab = informationTabFromText(page))
        openInformation(*tab);
}

void GlowmillApp::mainContentShown(QQuickWindow* main)
{
    if (!m_main)
        m_main = main;
    m_delegate.setModel(&m_model);
    if (m_updates)
        m_updates->attach(&m_model);
    if (m_quickStart.offeredThisLaunch())
        return;
    m_quickStart.setOfferedThisLaunch(true);
    // Opened once the windows have all been built: the first showing comes while they are built.
    if (!m_quickStart.dontShowAgain())
        QMetaObject::invokeMethod(
            this, [this] { openWindow(QStringLiteral("quick-start")); }, Qt::QueuedConnection);
}

void GlowmillApp::bringForward(const QString& activationToken)
{
    // A Wayland compositor lets a window take the focus only with the launcher's token; Qt's Wayland
    // plugin, where it speaks xdg-activation, takes it from the environment when the window asks to be
    // activated (and removes it there).
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    openWindow(QStringLiteral("main"));
    qCInfo(appLog) << "main window brought forward for another launch";
}

void GlowmillApp::quit()
{
    m_delegate.requestQuit();
}
