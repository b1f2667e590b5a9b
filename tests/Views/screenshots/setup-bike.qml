// The bike panel in each of its states, each on a controller of its own.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    id: root
    width: 1490
    height: 940

    Rectangle { anchors.fill: parent; color: Theme.night }

    component Card: Rectangle {
        id: card
        property string caption
        default property alias content: holder.data
        width: 470
        height: 440
        radius: 28
        color: Qt.rgba(1, 1, 1, 0.05)
        border.color: Qt.rgba(1, 1, 1, 0.08)
        Text { x: 14; y: 10; text: card.caption; color: "#888"; font.pixelSize: 11 }
        Item { id: holder; x: 24; y: 34; width: parent.width - 48; height: parent.height - 44 }
    }

    SetupRig {
        id: demo
        Component.onCompleted: model.setDemo(true)
    }
    SetupRig {
        id: connected
        Component.onCompleted: {
            model.trainer.scan()
            bluetoothOn()
            advertise("F1:22:33:44:55:66", "KICKR CORE 5A21", -50, true)
            model.trainer.connect("F1:22:33:44:55:66")
            run(1)
            pedal(187)
        }
    }
    SetupRig {
        id: plain
        Component.onCompleted: {
            model.trainer.scan()
            bluetoothOn()
            advertise("F1:22:33:44:55:66", "Wahoo KICKR", -50)
            model.trainer.connect("F1:22:33:44:55:66")
            run(5)
        }
    }
    SetupRig {
        id: connecting
        Component.onCompleted: {
            model.trainer.scan()
            bluetoothOn()
            advertise("F1:22:33:44:55:66", "Wahoo KICKR", -50)
            model.trainer.connect("F1:22:33:44:55:66")
        }
    }
    SetupRig { id: empty }
    SetupRig {
        id: found
        Component.onCompleted: {
            model.trainer.scan()
            bluetoothOn()
            advertise("A1:00:00:00:00:01", "Wahoo KICKR", -48)
            advertise("A1:00:00:00:00:02", "Tacx Neo 2T", -66)
            advertise("A1:00:00:00:00:03", "Elite Suito", -84)
        }
    }

    Grid {
        x: 20
        y: 20
        columns: 3
        spacing: 20

        Card { caption: "demo"; BikePanel { model: demo.model } }
        Card { caption: "connected, with road feel, power flowing"; BikePanel { model: connected.model } }
        Card { caption: "connected, no road feel, stale power"; BikePanel { model: plain.model } }
        Card { caption: "connecting"; BikePanel { model: connecting.model } }
        Card { caption: "searching, nothing found"; BikePanel { model: empty.model; reduceMotion: true } }
        Card { caption: "searching, three found"; BikePanel { model: found.model } }
    }
}
