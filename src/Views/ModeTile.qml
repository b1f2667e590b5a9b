// A tile-shaped button for one game: its symbol in a disc, its title and tagline.
import QtQuick
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    required property string title
    required property string tagline
    required property string symbol
    required property color color
    required property bool selected

    padding: 14
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    focusPolicy: Qt.TabFocus
    Accessible.name: root.title
    Accessible.description: root.tagline
    Accessible.checkable: true
    Accessible.checked: root.selected

    background: Item {
        SoftShadow {
            x: -spread
            y: -spread
            width: parent.width + 2 * spread
            height: parent.height + 2 * spread
            visible: root.selected
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.35)
            radius: 16
            cornerRadius: 20
        }

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: root.selected ? Qt.rgba(root.color.r, root.color.g, root.color.b, 0.12) : Qt.rgba(1, 1, 1, 0.04)
            border.width: root.selected ? 2 : 1
            border.color: root.selected ? root.color : Qt.rgba(1, 1, 1, 0.08)
        }
    }

    contentItem: Row {
        spacing: 14
        opacity: root.selected ? 1 : 0.6

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            height: 50
            radius: 25
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.selected ? 0.18 : 0.05)

            SymbolImage {
                anchors.centerIn: parent
                name: root.symbol
                size: 26
                font.bold: true
                color: root.selected ? root.color : Qt.rgba(1, 1, 1, 0.4)
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                text: root.title
                color: "white"
                font.family: Theme.roundedFamily
                font.pixelSize: 18
                font.weight: Font.Black
                font.letterSpacing: 1
                font.capitalization: Font.AllUppercase
            }

            Text {
                text: root.tagline
                color: Qt.rgba(1, 1, 1, 0.65)
                font.family: Theme.roundedFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }
}
