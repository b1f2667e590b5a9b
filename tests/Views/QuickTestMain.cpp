#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// The views' QML module is linked in statically; its types register when a test imports Glowmill.
Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

QUICK_TEST_MAIN(Views)
