// The Settings window, a fixed 560 by 700.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

Window {
    id: root

    required property GlowmillApp app
    required property AppModel model
    required property InformationModel information
    property AppUpdates updates: null

    title: "Settings"
    transientParent: null
    width: 560
    height: 700
    minimumWidth: 560
    maximumWidth: 560
    minimumHeight: 700
    maximumHeight: 700

    // The window's size is fixed, the form's is not (a session's note, an update message, a road-feel
    // issue all add rows): what does not fit scrolls.
    ScrollView {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: availableWidth

        AppSettingsView {
            objectName: "settingsView"
            width: scroller.availableWidth
            height: Math.max(implicitHeight, scroller.availableHeight)
            app: root.app
            model: root.model
            information: root.information
            updates: root.updates
        }
    }

    // Esc and Ctrl+W close it, as they close the program's other secondary windows.
    Shortcut {
        sequences: MenuShortcuts.closeWindow
        onActivated: root.close()
    }
}
