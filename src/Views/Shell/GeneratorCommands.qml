// The Generator menu's commands: titles and enable rules that follow the controller, and the keys
// that trigger them from any of the program's windows.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

Item {
    id: root

    required property AppModel model

    readonly property bool paused: model.phase === Phase.Paused
    readonly property bool inSession: model.phase !== Phase.Idle

    property Action start: Action {
        objectName: "start"
        text: "Start"
        enabled: root.model.canStart
        onTriggered: root.model.start()
    }
    property Action pause: Action {
        objectName: "pause"
        text: root.paused ? "Resume" : "Pause"
        enabled: root.model.phase === Phase.Countdown || root.model.phase === Phase.Running
                 || root.paused
        onTriggered: root.paused ? root.model.resume() : root.model.pause()
    }
    property Action stopRestore: Action {
        objectName: "stopRestore"
        text: "Stop & restore lights"
        enabled: root.inSession
        onTriggered: root.model.stop(false)
    }
    property Action stopLightsOn: Action {
        objectName: "stopLightsOn"
        text: "Stop & lights on"
        enabled: root.inSession
        onTriggered: root.model.stop(true)
    }
    property Action plugItIn: Action {
        objectName: "plugItIn"
        text: "Plug It In\u2026"
        enabled: !root.inSession
        onTriggered: root.model.openSetup()
    }
    property Action demo: Action {
        objectName: "demo"
        text: root.model.demo ? "Leave Demo" : "Try Demo"
        enabled: root.model.canChangeDemo
        onTriggered: root.model.setDemo(!root.model.demo)
    }

    CommandShortcut { action: root.start; sequences: MenuShortcuts.start }
    CommandShortcut { action: root.pause; sequences: MenuShortcuts.pause }
    CommandShortcut { action: root.stopRestore; sequences: MenuShortcuts.stopRestore }
    CommandShortcut { action: root.stopLightsOn; sequences: MenuShortcuts.stopLightsOn }
    CommandShortcut { action: root.plugItIn; sequences: MenuShortcuts.plugItIn }
}
