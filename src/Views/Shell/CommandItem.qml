// A menu item that shows its keys at its trailing edge, in the text made from the very sequences
// that trigger it, and its mnemonic underlined.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Controls.impl
import Glowmill

MenuItem {
    id: root

    // What the item says, without marks: the action's text, or one of its own.
    property string title: action ? action.text : ""
    // The letter of `title` that chooses the item from the keyboard.
    property string mnemonic: ""
    // Portable key texts, as MenuShortcuts gives them.
    property var keys: []
    readonly property string shortcutText: MenuShortcuts.text(keys)

    text: MenuShortcuts.withMnemonic(title, mnemonic)
    // Read as it shows: Qt would give a screen reader the marked text, "&&" and all.
    Accessible.name: title

    // No submenus and no check marks here. The style's images for them, though never shown, leave
    // textures behind that Qt 6.4's software renderer never frees.
    arrow: null
    indicator: null

    // Runs the item as a click does: its action or its handler, and the menu closes.
    function choose() {
        if (action)
            action.trigger(root)
        else
            triggered()
    }

    contentItem: Item {
        implicitWidth: label.implicitWidth + (keysLabel.text ? keysLabel.implicitWidth + 36 : 0)
        implicitHeight: Math.max(label.implicitHeight, keysLabel.implicitHeight)

        MnemonicLabel {
            id: label
            objectName: "label"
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
