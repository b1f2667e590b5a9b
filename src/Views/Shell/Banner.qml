// A message under the title bar: a tinted symbol, selectable text and a close button.
import QtQuick
import QtQuick.Controls
import Glowmill

Item {
    id: root

    required property string symbol
    required property string text
    required property color color

    signal dismissed()

    implicitHeight: body.height + 6

    Rectangle {
        id: body
        x: 20
        width: parent.width - 40
        height: row.implicitHeight + 20
        radius: 16
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.16)

        Row {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: Theme.mediumSpacing

            SymbolImage {
                id: symbol
                anchors.baseline: message.baseline
                name: root.symbol
                color: root.color
            }

            // Selectable, so that a message can be copied into a report.
            TextEdit {
                id: message
                objectName: "bannerText"
                width: row.width - symbol.width - close.width - 2 * row.spacing - 8
                text: root.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
                font.family: Theme.roundedFamily
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
            }

            AbstractButton {
                id: close
                objectName: "dismiss"
                anchors.verticalCenter: symbol.verticalCenter
                width: 16
                height: 16
                Accessible.name: "Dismiss"
                Accessible.onPressAction: clicked()
                contentItem: SymbolImage {
                    name: "xmark"
                    color: Theme.textMuted
                }
                onClicked: root.dismissed()
            }
        }
    }
}
