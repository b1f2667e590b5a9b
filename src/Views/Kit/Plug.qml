// The title bar's status pill: a symbol, a one-line title and a green or red dot.
import QtQuick
import Glowmill

Rectangle {
    id: root

    required property string symbol
    required property string title
    required property bool ready

    readonly property color dotColor: root.ready ? Theme.green : Theme.red
    readonly property real foregroundOpacity: root.ready ? 0.85 : 0.6

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Theme.fillSocket
    border.width: 1
    border.color: Theme.hairline

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.tightSpacing

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            size: 11
            color: Theme.light(root.foregroundOpacity)
        }

        RoundedText {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.light(root.foregroundOpacity)
            font.pixelSize: Theme.captionSize
            font.weight: Font.Bold
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6

            SoftShadow {
                anchors.fill: parent
                anchors.margins: -spread
                radius: 4
                color: root.dotColor
            }

            Rectangle {
                objectName: "dot"
                anchors.fill: parent
                radius: 3
                color: root.dotColor
            }
        }
    }
}
