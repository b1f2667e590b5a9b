#pragma once

#include "App/AppModel.h"
#include "App/SessionPhase.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The controller's types as the screens name them: `AppModel` for a required property, and the
// phases as `SessionPhase.running`. The controller comes from the program or a test, never from QML.
struct AppModelForeign {
    Q_GADGET
    QML_FOREIGN(AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_UNCREATABLE("The controller comes from the program.")
};

namespace SessionPhaseForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(SessionPhases)
QML_NAMED_ELEMENT(SessionPhase)
} // namespace SessionPhaseForeign

namespace SetupItemForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(SetupItems)
QML_NAMED_ELEMENT(SetupItem)
} // namespace SetupItemForeign
