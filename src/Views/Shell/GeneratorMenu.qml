// The Generator menu: the session's commands, with their keys.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

Menu {
    id: root

    required property GeneratorCommands commands

    title: "Generator"
    width: 360

    CommandItem { objectName: "startItem"; action: root.commands.start; keys: MenuShortcuts.start }
    CommandItem { objectName: "pauseItem"; action: root.commands.pause; keys: MenuShortcuts.pause }
    CommandItem { objectName: "stopRestoreItem"; action: root.commands.stopRestore; keys: MenuShortcuts.stopRestore }
    CommandItem { objectName: "stopLightsOnItem"; action: root.commands.stopLightsOn; keys: MenuShortcuts.stopLightsOn }
    MenuSeparator {}
    CommandItem { objectName: "plugItInItem"; action: root.commands.plugItIn; keys: MenuShortcuts.plugItIn }
    CommandItem { objectName: "demoItem"; action: root.commands.demo }
}
