// A found trainer or Bridge: symbol, name over a detail, and the action's pill; the whole row clicks.
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    property string symbol
    property string title
    property string subtitle
    property string actionText
    property bool busy: false

    signal perform()

    width: parent ? parent.width : implicitWidth
    implicitHeight: content.implicitHeight + 24
    leftPadding: 16
    rightPadding: 16
    opacity: enabled ? 1 : 0.45
    Accessible.name: root.title + ", " + root.subtitle
    Accessible.description: root.enabled ? "" : "Unavailable"
    Accessible.onPressAction: if (root.enabled) root.clicked()
    onClicked: root.perform()

    background: Rectangle {
        radius: 16
        color: Theme.light(root.down ? 0.1 : 0.06)
    }

    contentItem: Item {
        implicitHeight: content.implicitHeight

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.largeSpacing

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                name: root.symbol
                size: 20
                color: Theme.amber
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.hairSpacing

                RoundedText {
                    text: root.title
                    color: Theme.text
                    font.pixelSize: 16
                    font.weight: Font.Black
                }
                RoundedText {
                    objectName: "subtitle"
                    text: root.subtitle
                    color: Theme.textSecondary
                    font.pixelSize: Theme.smallSize
                    font.weight: Font.DemiBold
                }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.largeSpacing

            BusyIndicator {
                objectName: "rowSpinner"
                palette.dark: Theme.text
                anchors.verticalCenter: parent.verticalCenter
                visible: root.busy
                running: root.busy
                implicitWidth: 18
                implicitHeight: 18
            }

            Rectangle {
                objectName: "pill"
                anchors.verticalCenter: parent.verticalCenter
                width: pill.implicitWidth + 28
                height: pill.implicitHeight + 14
                radius: height / 2
                color: Theme.amber

                RoundedText {
                    id: pill
                    anchors.centerIn: parent
                    text: root.actionText.toUpperCase()
                    color: Theme.shadowStrong
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.Black
                    font.letterSpacing: 1
                }
            }
        }
    }
}
