// The information window: about, how to play, privacy, credits and licences.
import QtQuick
import Glowmill

Window {
    id: root

    required property InformationModel information

    title: "About Glowmill"
    transientParent: null
    width: 620
    height: 640
    minimumWidth: 580
    minimumHeight: 560

    AboutView {
        objectName: "aboutView"
        anchors.fill: parent
        focus: true
        information: root.information
    }

    // Esc and Ctrl+W close it, as they close the program's other secondary windows.
    Shortcut {
        sequences: MenuShortcuts.closeWindow
        onActivated: root.close()
    }
}
