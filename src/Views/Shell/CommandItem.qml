// A menu item that shows its keys at its trailing edge, in the text made from the very sequences
// that trigger it.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

MenuItem {
    id: root

    // Portable key texts, as MenuShortcuts gives them.
    property var keys: []
    readonly property string shortcutText: MenuShortcuts.text(keys)

    contentItem: Item {
        implicitWidth: label.implicitWidth + (keysLabel.text ? keysLabel.implicitWidth + 36 : 0)
        implicitHeight: Math.max(label.implicitHeight, keysLabel.implicitHeight)

        Text {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.highlighted ? root.palette.highlightedText : root.palette.windowText
        }
        Text {
            id: keysLabel
            objectName: "shortcut"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.shortcutText
            font: root.font
            color: label.color
            opacity: 0.7
        }
    }
}
