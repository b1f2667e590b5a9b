// The main window with the menu bar, and the program's other windows, which it builds the first time a
// command opens them.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

ApplicationWindow {
    id: root

    required property GlowmillApp app
    required property AppModel model
    required property InformationModel information
    required property QuickStartPreferences quickStart

    objectName: "main"
    title: "Glowmill"
    width: 1100
    height: 820
    minimumWidth: 900
    minimumHeight: 680
    visible: true
    color: Theme.night

    menuBar: MenuBar {
        id: menus
        objectName: "menuBar"
        // The style's item, read without the title's mnemonic mark.
        delegate: MenuBarItem { Accessible.name: MenuShortcuts.withoutMnemonic(text) }

        ApplicationMenu { app: root.app }
        GeneratorMenu { commands: generatorCommands }
        HelpMenu { app: root.app }
    }

    // F10 opens the first menu, as on the desktop's own programs; the arrow keys go on from there.
    Shortcut {
        sequences: MenuShortcuts.openMenu
        onActivated: (menus.itemAt(0) as MenuBarItem).triggered()
    }

    GeneratorCommands {
        id: generatorCommands
        objectName: "generatorCommands"
        model: root.model
    }

    RootView {
        objectName: "rootView"
        anchors.fill: parent
        model: root.model
        clock: root.app.clock
        announcer: root.app.announcer
        reduceMotion: root.app.reduceMotion
        onSettingsRequested: root.app.openWindow("settings")
    }

    onVisibleChanged: if (visible) app.mainContentShown(root)
    // Closing the main window ends the program, through the quit path that puts the lamps back first:
    // with it gone there would be no way back to a session that holds them.
    onClosing: app.quit()

    // The other windows are built, as children of this one, the first time GlowmillApp::window asks
    // for them: most launches never open them, and each holds a whole tree of items.
    function buildWindow(identifier) {
        const component = windowComponents[identifier]
        return component ? component.createObject(root) : null
    }
    readonly property var windowComponents: ({
        "about": aboutWindow,
        "quick-start": quickStartWindow,
        "settings": settingsWindow,
        "update": updateWindow,
    })

    Component {
        id: aboutWindow
        AboutWindow {
            objectName: "about"
            information: root.information
        }
    }
    Component {
        id: quickStartWindow
        QuickStartWindow {
            objectName: "quick-start"
            preferences: root.quickStart
        }
    }
    Component {
        id: settingsWindow
        SettingsWindow {
            objectName: "settings"
            app: root.app
            model: root.model
            information: root.information
            updates: root.app.updates
        }
    }
    Component {
        id: updateWindow
        UpdateWindow {
            objectName: "update"
            updater: root.app.updater
            updates: root.app.updates
        }
    }
}
