// The program's own menu: About, updates, Settings and Quit.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

CommandMenu {
    id: root

    required property GlowmillApp app

    title: "&Glowmill"
    width: 280

    CommandItem {
        objectName: "aboutItem"
        title: "About Glowmill"
        mnemonic: "A"
        onTriggered: root.app.openInformation("About")
    }
    CommandItem {
        objectName: "checkForUpdatesItem"
        title: "Check for Updates\u2026"
        mnemonic: "U"
        enabled: root.app.canCheckForUpdates
        onTriggered: root.app.checkForUpdates()
    }
    MenuSeparator {}
    CommandItem {
        objectName: "settingsItem"
        title: "Settings\u2026"
        mnemonic: "S"
        keys: MenuShortcuts.settings
        onTriggered: root.app.openWindow("settings")
    }
    MenuSeparator {}
    CommandItem {
        objectName: "quitItem"
        title: "Quit"
        mnemonic: "Q"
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
