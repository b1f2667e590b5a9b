#include "StageRig.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

// Gives the stage's Qt Quick tests the real controller on virtual time, as `StageRig`.
class StageTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine*) { qmlRegisterType<StageRig>("GlowmillTest", 1, 0, "StageRig"); }
};

QUICK_TEST_MAIN_WITH_SETUP(Stage, StageTestSetup)

#include "StageQuickTestMain.moc"
