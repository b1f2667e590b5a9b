// The Quick Start guide's window, 780 wide and as tall as its content.
import QtQuick
import Glowmill

Window {
    id: root

    required property QuickStartPreferences preferences

    title: "Quick Start"
    transientParent: null
    width: 780
    height: content.implicitHeight
    minimumWidth: 780
    maximumWidth: 780
    minimumHeight: content.implicitHeight
    maximumHeight: content.implicitHeight

    QuickStartView {
        id: content
        objectName: "quickStartView"
        anchors.fill: parent
        preferences: root.preferences
        onDismissed: root.close()
    }

    // Esc and Ctrl+W close it, as they close the program's other secondary windows.
    Shortcut {
        sequences: MenuShortcuts.closeWindow
        onActivated: root.close()
    }
}
