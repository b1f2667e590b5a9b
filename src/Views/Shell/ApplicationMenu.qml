// The program's own menu: About, updates, Settings and Quit.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

Menu {
    id: root

    required property GlowmillApp app

    title: "Glowmill"
    width: 280

    CommandItem {
        objectName: "aboutItem"
        text: "About Glowmill"
        onTriggered: root.app.openInformation("About")
    }
    CommandItem {
        objectName: "checkForUpdatesItem"
        text: "Check for Updates\u2026"
        enabled: root.app.canCheckForUpdates
        onTriggered: root.app.checkForUpdates()
    }
    MenuSeparator {}
    CommandItem {
        objectName: "settingsItem"
        text: "Settings\u2026"
        keys: MenuShortcuts.settings
        onTriggered: root.app.openWindow("settings")
    }
    MenuSeparator {}
    CommandItem {
        objectName: "quitItem"
        text: "Quit"
        keys: MenuShortcuts.quit
        onTriggered: root.app.quit()
    }

    Shortcut {
        sequences: MenuShortcuts.settings
        context: Qt.ApplicationShortcut
        onActivated: root.app.openWindow("settings")
    }
    Shortcut {
        sequences: MenuShortcuts.quit
        context: Qt.ApplicationShortcut
        onActivated: root.app.quit()
    }
}
