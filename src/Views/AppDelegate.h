#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class AppModel;

// The program's one quit gate. Every way of ending the program (the last window closing, the main
// window closing, Quit, SIGINT, SIGTERM) asks here; the first request that finds the controller waits
// for the controller to put the lamps back, and only then is the program told to end. Main thread only.
class AppDelegate : public QObject {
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

signals:
    // The program may end now. Emitted once.
    void terminate();

private:
    QCoro::Task<> finishQuit(QPointer<AppModel> model);
    void allowTermination();

    QPointer<AppModel> m_model;
    bool m_finishingQuit = false;
    bool m_terminated = false;
};
