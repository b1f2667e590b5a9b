#include "SetupRig.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

namespace {

// Makes the controller rig a QML type for the tests.
class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine*) { qmlRegisterType<SetupRig>("GlowmillTest", 1, 0, "SetupRig"); }
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(SetupViews, Setup)

#include "SetupQuickTestMain.moc"
