#pragma once

// The update wrapper and its framework as QML knows them, registered from the outside like the
// controller (ControllerTypes.h); the updater's state has a mirror with capitalised names
// (UpdateState.Found), like the session phase.

#include "Updates/AppUpdates.h"
#include "Updates/FeedUpdater.h"
#include "Updates/UpdateState.h"
#include "Updates/Updater.h"
#include "Updates/UpdaterController.h"

#include <QObject>
#include <QtQml/qqml.h>

struct AppUpdatesForeign {
    Q_GADGET
    QML_FOREIGN(AppUpdates)
    QML_NAMED_ELEMENT(AppUpdates)
    QML_UNCREATABLE("The program makes the one AppUpdates.")
};

struct UpdaterControllerForeign {
    Q_GADGET
    QML_FOREIGN(UpdaterController)
    QML_NAMED_ELEMENT(UpdaterController)
    QML_UNCREATABLE("The update wrapper makes its controller.")
};

struct UpdaterForeign {
    Q_GADGET
    QML_FOREIGN(Updater)
    QML_NAMED_ELEMENT(Updater)
    QML_UNCREATABLE("The update controller owns its updater.")
};

struct FeedUpdaterForeign {
    Q_GADGET
    QML_FOREIGN(FeedUpdater)
    QML_NAMED_ELEMENT(FeedUpdater)
    QML_UNCREATABLE("The update controller owns its updater.")
};

namespace QmlUpdateState {
Q_NAMESPACE
QML_NAMED_ELEMENT(UpdateState)

enum class State {
    Idle = int(UpdateState::idle),
    Checking = int(UpdateState::checking),
    Found = int(UpdateState::found),
    Downloading = int(UpdateState::downloading),
    Waiting = int(UpdateState::waiting),
    Installing = int(UpdateState::installing),
    Saved = int(UpdateState::saved),
    UpToDate = int(UpdateState::upToDate),
    Failed = int(UpdateState::failed),
};
Q_ENUM_NS(State)

} // namespace QmlUpdateState
