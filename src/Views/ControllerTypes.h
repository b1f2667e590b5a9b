#pragma once

// The controller as QML knows it. It lives in the App library, which knows nothing of QML, so it is
// registered here, from the outside.
//
// QML reads an enumeration's values only by names that begin with a capital, and the controller's are
// lower case; so QML compares the session phase with the mirror `Phase` (Phase.Paused), whose values
// are the controller's own. The setup items, screens, games and lamp conditions have mirrors the same
// way (SetupItem.Bridge, AppScreen.Stage, GameMode.Challenge, Condition.Blown).

#include "App/AppModel.h"
#include "App/Screen.h"
#include "App/SessionPhase.h"
#include "App/SetupItem.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"
#include "GeneratorCore/Generator/GeneratorMode.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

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

// The setup items, as QML names them (SetupItem.Bridge), with the controller's values.
namespace QmlSetupItem {
Q_NAMESPACE
QML_NAMED_ELEMENT(SetupItem)

enum class Item {
    Bike = int(SetupItem::bike),
    Bridge = int(SetupItem::bridge),
    Lamps = int(SetupItem::lamps),
};
Q_ENUM_NS(Item)

} // namespace QmlSetupItem

// The main window's screens, as QML names them (AppScreen.Stage); QtQuick's own Screen keeps its name.
namespace QmlScreen {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppScreen)

enum class AppScreen {
    Setup = int(Screen::setup),
    Stage = int(Screen::stage),
};
Q_ENUM_NS(AppScreen)

} // namespace QmlScreen

// The two games, as QML names them (GameMode.FreeRide), with the controller's values.
namespace QmlGameMode {
Q_NAMESPACE
QML_NAMED_ELEMENT(GameMode)

enum class GameMode {
    FreeRide = int(GeneratorMode::free),
    Challenge = int(GeneratorMode::challenge),
};
Q_ENUM_NS(GameMode)

} // namespace QmlGameMode

// The lamp's condition in a game, as QML names it (Condition.Overload), with the controller's values.
namespace QmlCondition {
Q_NAMESPACE
QML_NAMED_ELEMENT(Condition)

enum class Condition {
    Idle = int(GeneratorCondition::idle),
    Underpowered = int(GeneratorCondition::underpowered),
    Steady = int(GeneratorCondition::steady),
    Overload = int(GeneratorCondition::overload),
    Blowing = int(GeneratorCondition::blowing),
    Blown = int(GeneratorCondition::blown),
    Complete = int(GeneratorCondition::complete),
};
Q_ENUM_NS(Condition)

} // namespace QmlCondition
