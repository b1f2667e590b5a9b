#pragma once

#include "Platform/TerminationSignals.h"
#include "Updates/AppUpdates.h"
#include "Updates/FeedUpdater.h"
#include "Views/Information/InformationModel.h"
#include "Views/Information/QuickStartPreferences.h"
#include "Views/Shell/AppDelegate.h"
#include "Views/ViewClock.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppModel;
class Preferences;
class QQmlApplicationEngine;

// The application: the state the windows share, the windows themselves (the main window, "about",
// "quick-start" and Settings, all made from Main.qml, the last three when first asked for) and the
// quit gate. Given the controller, it makes the information state, the Quick Start preference and the
// delegate once, for its whole life.
class GlowmillApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the one GlowmillApp.")
    // The controller's clock and the desktop's reduce-motion setting, for the screens.
    Q_PROPERTY(ViewClock* clock READ clock CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // What speaks the stage's moments to screen-reader users (announce(text)), or none.
    Q_PROPERTY(QObject* announcer READ announcer CONSTANT)
    // The update wrapper the Settings window shows, or none (set before the windows load).
    Q_PROPERTY(AppUpdates* updates READ updates CONSTANT)
    // "Check for Updates…" can run now: the updater can check and the controller is not busy.
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    // The program's own updater, whose window ("update") follows its state; none until the update
    // wrapper has made it, or when the wrapper runs another framework.
    Q_PROPERTY(FeedUpdater* updater READ updater NOTIFY updaterChanged)

public:
    // The main window's file in the views' QML module.
    static QUrl mainFile();

    // `model` and `preferences` must outlive this object. Listens for the last window closing and
    // for SIGINT and SIGTERM (which the program blocks first, TerminationSignals::block()).
    GlowmillApp(AppModel& model, Preferences& preferences, QObject* parent = nullptr);

    AppModel& model() { return m_model; }
    InformationModel& information() { return m_information; }
    QuickStartPreferences& quickStart() { return m_quickStart; }
    AppDelegate& delegate() { return m_delegate; }
    ViewClock* clock() { return &m_clock; }
    bool reduceMotion() const;
    QObject* announcer() const { return m_announcer; }
    // Before load(); `announcer` must outlive this object.
    void setAnnouncer(QObject* announcer) { m_announcer = announcer; }
    // Before load(); `updates` must outlive this object. The main window's first showing attaches it
    // to the controller.
    void setUpdates(AppUpdates* updates);
    AppUpdates* updates() const { return m_updates; }
    FeedUpdater* updater() const;
    bool canCheckForUpdates() const;
    // A check the user asked for; nothing without an update wrapper that can check.
    Q_INVOKABLE void checkForUpdates();

    // Builds the windows in `engine`, handing them the shared state; the main window shows at once.
    // False, with the engine's warnings, when the QML does not load.
    bool load(QQmlApplicationEngine& engine);

    // A window by its identifier ("main", "about", "quick-start", "settings", "update"), once the main window is
    // loaded; the others are built on the first ask.
    QQuickWindow* window(const QString& identifier) const;

    // Shows the window with that identifier, or brings it forward when it shows already.
    Q_INVOKABLE void openWindow(const QString& identifier);
    // Sets the information window's page, then opens that window.
    void openInformation(InformationTab tab);
    // The same, for the page's title ("About", "How to play", "Privacy", "Credits & licenses"); any
    // other text does nothing.
    Q_INVOKABLE void openInformation(const QString& page);
    // Runs each time the main window's content comes on screen; the first time, during loading, it
    // also learns the main window.
    Q_INVOKABLE void mainContentShown(QQuickWindow* main);
    // Another launch asked for Glowmill: the main window comes forward, shown again if it was closed.
    // `activationToken` is the launcher's token that launch brought, or empty.
    void bringForward(const QString& activationToken);
    // The Quit command, and the main window's close button.
    Q_INVOKABLE void quit();

signals:
    // The quit gate has let the program go: the program ends its event loop with 0.
    void terminate();
    void reduceMotionChanged();
    void canCheckForUpdatesChanged();
    void updaterChanged();

private:
    void followUpdater();
    // Shows the update window while the updater has something to say, and takes it away when not.
    void showUpdateState();

    AppModel& m_model;
    ViewClock m_clock;
    QObject* m_announcer = nullptr;
    AppUpdates* m_updates = nullptr;
    // The update wrapper joins the shared state here once it exists; the main window's hook then
    // attaches it to the controller.
    InformationModel m_information;
    QuickStartPreferences m_quickStart;
    AppDelegate m_delegate;
    TerminationSignals m_signals;
    QPointer<QQuickWindow> m_main;
    QPointer<FeedUpdater> m_followed;
};
