// Keys that trigger a menu command from any window of the program, while the command is enabled.
import QtQuick
import QtQuick.Controls.Fusion

Shortcut {
    required property Action action

    context: Qt.ApplicationShortcut
    enabled: action.enabled
    onActivated: action.trigger()
}
