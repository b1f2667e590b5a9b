// One room or zone in the lamps panel's room picker: its name and how many lamps an area from it takes.
import QtQuick
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    property string name
    property string countText
    property bool chosen: false

    implicitHeight: column.implicitHeight + 20
    Accessible.name: root.name + ", " + root.countText
    Accessible.description: root.chosen ? "Selected" : "Not selected"

    background: Rectangle {
        radius: 14
        color: root.chosen ? Theme.amber : Qt.rgba(1, 1, 1, 0.06)
    }

    contentItem: Item {
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width
            spacing: 3

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: root.name
                color: root.chosen ? "black" : "white"
                font.family: Theme.roundedFamily
                font.pixelSize: 14
                font.weight: Font.Black
            }
            Text {
                objectName: "memberCount"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.countText
                color: root.chosen ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(1, 1, 1, 0.45)
                font.family: Theme.roundedFamily
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }
    }
}
