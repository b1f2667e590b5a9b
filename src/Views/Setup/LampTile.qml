// One lamp of the chosen area: its symbol glows while the lamp is selected to react.
import QtQuick
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    property string name
    property string symbol
    property bool selected: false

    implicitHeight: Math.max(84, column.implicitHeight + 20)
    opacity: enabled ? 1 : 0.5
    Accessible.name: root.name
    Accessible.description: (root.selected ? "On" : "Off") + (root.enabled ? "" : ", unavailable")
    Accessible.onPressAction: if (root.enabled) root.clicked()

    background: Rectangle {
        radius: 16
        color: root.selected ? Theme.amberWash : Theme.fillFaint
        border.width: root.selected ? 2 : 1
        border.color: root.selected ? Theme.amber : Theme.hairline
    }

    contentItem: Item {
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 12
            spacing: Theme.smallSpacing

            Item {
                width: parent.width
                height: 36

                SoftShadow {
                    id: halo
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    radius: 10
                    cornerRadius: 14
                    color: Theme.amber
                    visible: root.selected
                }
                SymbolImage {
                    objectName: "lampSymbol"
                    anchors.centerIn: parent
                    name: root.symbol
                    size: 28
                    color: root.selected ? Theme.glow : Theme.symbolIdle
                }
            }
            RoundedText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: root.name
                color: root.selected ? Theme.text : Theme.textFaint
                font.pixelSize: Theme.smallSize
                font.weight: Font.Bold
            }
        }
    }
}
