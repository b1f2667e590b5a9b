#pragma once

// The controller as QML knows it. It lives in the App library, which knows nothing of QML, so it is
// registered here, from the outside.
//
// QML reads an enumeration's values only by names that begin with a capital, and the controller's are
// lower case; so QML compares the session phase with the mirror `Phase` (Phase.Paused), whose values
// are the controller's own.

#include "App/AppModel.h"
#include "App/SessionPhase.h"
#include "App/SetupItem.h"

#include <QObject>
#include <QtQml/qqml.h>

struct AppModelForeign {
    Q_GADGET
    QML_FOREIGN(AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_UNCREATABLE("The program makes the one AppModel.")
};

namespace QmlPhase {
Q_NAMESPACE
QML_NAMED_ELEMENT(Phase)

enum class Phase {
    Idle = int(SessionPhase::idle),
    Starting = int(SessionPhase::starting),
    Countdown = int(SessionPhase::countdown),
    Running = int(SessionPhase::running),
    Paused = int(SessionPhase::paused),
    Result = int(SessionPhase::result),
    Stopping = int(SessionPhase::stopping),
};
Q_ENUM_NS(Phase)

} // namespace QmlPhase

// The setup items the same way (SetupItem.Bike), for the operations that take one.
namespace QmlSetupItem {
Q_NAMESPACE
QML_NAMED_ELEMENT(SetupItem)

enum class SetupItem {
    Bike = int(::SetupItem::bike),
    Bridge = int(::SetupItem::bridge),
    Lamps = int(::SetupItem::lamps),
};
Q_ENUM_NS(SetupItem)

} // namespace QmlSetupItem
