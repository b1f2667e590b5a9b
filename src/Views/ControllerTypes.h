#pragma once

// The controller as QML knows it. It lives in the App library, which knows nothing of QML, so it is
// registered here, from the outside.
//
// QML reads an enumeration's values only by names that begin with a capital, and the controller's are
// lower case; so QML compares the session phase with the mirror `Phase` (Phase.Paused), whose values
// are the controller's own. The screens read the same values as `SessionPhase.running`, and
// the setup items as `SetupItem.Bridge`, through the types below.

#include "App/AppModel.h"
#include "App/Screen.h"
#include "App/SessionPhase.h"
#include "App/SetupItem.h"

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

// The phases for QML by value, as `SessionPhase.running`: the controller's enumerations live in
// namespaces, whose values this Qt does not hand to QML.
class SessionPhaseForQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SessionPhase)
    QML_SINGLETON
    Q_PROPERTY(int idle READ idle CONSTANT)
    Q_PROPERTY(int starting READ starting CONSTANT)
    Q_PROPERTY(int countdown READ countdown CONSTANT)
    Q_PROPERTY(int running READ running CONSTANT)
    Q_PROPERTY(int paused READ paused CONSTANT)
    Q_PROPERTY(int result READ result CONSTANT)
    Q_PROPERTY(int stopping READ stopping CONSTANT)

public:
    using QObject::QObject;

    int idle() const { return int(SessionPhase::idle); }
    int starting() const { return int(SessionPhase::starting); }
    int countdown() const { return int(SessionPhase::countdown); }
    int running() const { return int(SessionPhase::running); }
    int paused() const { return int(SessionPhase::paused); }
    int result() const { return int(SessionPhase::result); }
    int stopping() const { return int(SessionPhase::stopping); }
};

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
