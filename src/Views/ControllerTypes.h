#pragma once

// The controller as QML knows it. It lives in the App library, which knows nothing of QML, so it is
// registered here, from the outside.
//
// QML reads an enumeration's values only by names that begin with a capital, and the controller's are
// lower case; so QML compares the session phase with the mirror `Phase` (Phase.Paused), whose values
// are the controller's own. The screens read the same values as `SessionPhase.running` and
// `SetupItem.bike` through the singletons below.

#include "App/AppModel.h"
#include "App/SessionPhase.h"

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

// The phases and setup items for QML, by value, as `SessionPhase.running` and `SetupItem.bike`: the
// controller's enumerations live in namespaces, whose values this Qt does not hand to QML.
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

class SetupItemForQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SetupItem)
    QML_SINGLETON
    Q_PROPERTY(int bike READ bike CONSTANT)
    Q_PROPERTY(int bridge READ bridge CONSTANT)
    Q_PROPERTY(int lamps READ lamps CONSTANT)

public:
    using QObject::QObject;

    int bike() const { return int(SetupItem::bike); }
    int bridge() const { return int(SetupItem::bridge); }
    int lamps() const { return int(SetupItem::lamps); }
};
