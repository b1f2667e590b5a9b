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
    Accessible.onPressAction: root.clicked()

    background: Rectangle {
        radius: 14
        color: root.chosen ? Theme.amber : Theme.fillRaised
    }

    contentItem: Item {
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width
            spacing: Theme.thinSpacing

            RoundedText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: root.name
                color: root.chosen ? Theme.textOnAccent : Theme.text
                font.pixelSize: Theme.labelSize
                font.weight: Font.Black
            }
            RoundedText {
                objectName: "memberCount"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.countText
                color: root.chosen ? Theme.textOnAccentSecondary : Theme.textFaint
                font.pixelSize: Theme.captionSize
                font.weight: Font.Bold
            }
        }
    }
}
