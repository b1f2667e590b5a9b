#pragma once

#include <QObject>

// An updater, as the application's update wrapper sees it: whether a check can be made now, whether
// checks run on their own schedule, two switches that must be set before it starts, and the start.
// FeedUpdater is the program's one; tests script their own. Main thread only.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;

    // Whether a description of this computer goes with each check.
    virtual void setSendsSystemProfile(bool on) = 0;
    // Whether an update found by a scheduled check is downloaded without asking.
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;

    // Starts the schedule and allows checks. Calling it again does nothing.
    virtual void startUpdater() = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool automaticallyChecks);
};
