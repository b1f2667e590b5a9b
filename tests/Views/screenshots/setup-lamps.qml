// The lamps panel in each of its states, each on a controller of its own.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    id: root
    width: 1460
    height: 1100

    Rectangle { anchors.fill: parent; color: Theme.night }

    component Card: Rectangle {
        id: card
        property string caption
        default property alias content: holder.data
        width: 700
        height: 520
        radius: 28
        color: Qt.rgba(1, 1, 1, 0.05)
        border.color: Qt.rgba(1, 1, 1, 0.08)
        Text { x: 14; y: 10; text: card.caption; color: "#888"; font.pixelSize: 11 }
        Item { id: holder; x: 24; y: 34; width: parent.width - 48; height: parent.height - 44 }
    }

    SetupRig { id: noBridge }
    SetupRig {
        id: picker
        Component.onCompleted: {
            launch(3)
            run(0.1)
            // "From a room", then a room tile.
            pickerPanel.creating = true
            pickerPanel.roomChoice = pickerRooms.rooms[0].id
        }
    }
    SetupRig {
        id: demo
        Component.onCompleted: model.setDemo(true)
    }
    SetupRig {
        id: real
        Component.onCompleted: {
            launch(9)
            run(0.1)
        }
    }

    Grid {
        x: 20
        y: 20
        columns: 2
        spacing: 20

        Card { caption: "the Bridge first"; LampsPanel { model: noBridge.model } }
        Card {
            caption: "room picker, from a room, one chosen"
            LampsPanel { id: pickerPanel; model: picker.model }
            LampChoices { id: pickerRooms; model: picker.model }
        }
        Card { caption: "chooser, demo"; LampsPanel { model: demo.model } }
        Card { caption: "chooser, real Bridge with nine lamps"; LampsPanel { model: real.model } }
    }
}
