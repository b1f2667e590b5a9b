#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

// The floor for the stage's usage benchmark (bench/stage-usage): a blank Qt Quick window of the main
// window's size with one small square that moves. With no argument an animation moves it at every
// refresh (60 Hz); with a rate, a timer moves it that many times a second, so the window draws about as
// many frames as a session does and the two compare frame for frame. What it costs is what Qt itself
// needs on this machine to keep a window of that size drawing.
int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const double rate = argc > 1 ? QByteArray(argv[1]).toDouble() : 0;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("rate"), rate}});
    engine.loadData(QByteArrayLiteral(R"(
import QtQuick
Window {
    property real rate: 0
    width: 1100
    height: 820
    visible: true
    color: "black"
    Rectangle {
        id: square
        width: 8
        height: 8
        color: "white"
        NumberAnimation on x { running: rate <= 0; from: 0; to: 1092; duration: 4000; loops: Animation.Infinite }
    }
    Timer {
        running: rate > 0
        repeat: true
        interval: rate > 0 ? 1000 / rate : 1000
        onTriggered: square.x = (square.x + 2) % 1092
    }
}
)"),
                    QUrl(QStringLiteral("qrc:/StageUsageFloor.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
