#pragma once

#include "Updates/UpdateRelauncher.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class AppModel;

// The program's one quit gate. Every way of ending the program (the last window closing, the main
// window closing, Quit, SIGINT, SIGTERM) asks here; the first request that finds the controller waits
// for the controller to put the lamps back, and only then is the program told to end. An update's
// hand-over goes through the same gate, its install running between the controller's end and the
// program's. Main thread only.
class AppDelegate : public QObject, public UpdateRelauncher {
    Q_OBJECT

public:
    using QObject::QObject;

    // The controller to wait for. Set when the main window's content first comes on screen; weak, so
    // it never keeps the controller alive.
    void setModel(AppModel* model) { m_model = model; }
    AppModel* model() const { return m_model; }

    // True from the request that starts waiting for the controller; never reset.
    bool finishingQuit() const { return m_finishingQuit; }

    // A request to end the program. Without a controller it ends at once; while a wait runs it
    // changes nothing.
    void requestQuit();

    // A quit that runs `install` once the controller has finished, telling it whether the lamps came
    // back. While another quit runs it changes nothing: that quit ends the program without the update.
    void quitForUpdate(Install install) override;
    bool launchDetached(const QString& program, const QStringList& arguments) override;
    // Runs just before launchDetached starts the new program: what marks this process as the one
    // Glowmill must be let go by then.
    void setBeforeLaunch(std::function<void()> beforeLaunch) { m_beforeLaunch = std::move(beforeLaunch); }

signals:
    // The program may end now. Emitted once.
    void terminate();

private:
    QCoro::Task<> finishQuit(QPointer<AppModel> model, Install install);
    void allowTermination();

    QPointer<AppModel> m_model;
    bool m_finishingQuit = false;
    bool m_terminated = false;
    std::function<void()> m_beforeLaunch;
};
