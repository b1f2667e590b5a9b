#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

// The floor for the launch benchmark that any QML program with Controls pays: an ApplicationWindow of
// the main window's size with Fusion Controls, Layouts and one Label, loaded by a QML engine and shown
// at once. Glowmill's window is built from the same modules.
int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
ApplicationWindow {
    width: 1100
    height: 820
    visible: true
    ColumnLayout {
        anchors.fill: parent
        Label {
            Layout.alignment: Qt.AlignCenter
            text: "Glowmill"
        }
    }
}
)"),
                    QUrl(QStringLiteral("qrc:/FirstFrameControlsFloor.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
