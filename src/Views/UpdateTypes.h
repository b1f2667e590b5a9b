#pragma once

// The update wrapper and its framework as QML knows them, registered from the outside like the
// controller (ControllerTypes.h).

#include "Updates/AppUpdates.h"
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
