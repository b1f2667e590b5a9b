#pragma once

#include "Updates/Updater.h"

#include <QObject>

#include <functional>
#include <memory>

class UpdaterDelegate;

// Owns an updater and runs the checks the user asks for; the menu command and the Settings window
// call checkForUpdates(). Main thread only.
class UpdaterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Updater* updater READ updaterObject CONSTANT)

public:
    using QObject::QObject;

    virtual Updater& updater() = 0;
    // A check the user asked for; nothing happens while the updater cannot check.
    Q_INVOKABLE virtual void checkForUpdates() = 0;

private:
    Updater* updaterObject() { return &updater(); }
};

// Makes the standard controller: its updater started at once or not, answering to `delegate`, which
// must outlive it.
using UpdaterFactory =
    std::function<std::unique_ptr<UpdaterController>(bool startingUpdater, UpdaterDelegate& delegate)>;
