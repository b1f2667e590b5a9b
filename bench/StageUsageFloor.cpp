#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

// The floor for the stage's usage benchmark (bench/stage-usage): a blank Qt Quick window of the main
// window's size with one animation that asks for a frame at every refresh (60 Hz). What it costs is
// what Qt itself needs on this machine to keep a window of that size moving.
int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral(R"(
import QtQuick
Window {
    width: 1100
    height: 820
    visible: true
    color: "black"
    Rectangle {
        width: 8
        height: 8
        color: "white"
        NumberAnimation on x { from: 0; to: 1092; duration: 4000; loops: Animation.Infinite }
    }
}
)"),
                    QUrl(QStringLiteral("qrc:/StageUsageFloor.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
