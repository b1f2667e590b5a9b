// The Generator menu: the session's commands, with their keys.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

CommandMenu {
    id: root

    required property GeneratorCommands commands

    title: "G&enerator"
    width: 360

    CommandItem { objectName: "startItem"; mnemonic: "S"; action: root.commands.start; keys: MenuShortcuts.start }
    CommandItem { objectName: "pauseItem"; mnemonic: root.commands.paused ? "u" : "P"; action: root.commands.pause; keys: MenuShortcuts.pause }
    CommandItem { objectName: "stopRestoreItem"; mnemonic: "r"; action: root.commands.stopRestore; keys: MenuShortcuts.stopRestore }
    CommandItem { objectName: "stopLightsOnItem"; mnemonic: "l"; action: root.commands.stopLightsOn; keys: MenuShortcuts.stopLightsOn }
    MenuSeparator {}
    CommandItem { objectName: "plugItInItem"; mnemonic: "I"; action: root.commands.plugItIn; keys: MenuShortcuts.plugItIn }
    CommandItem { objectName: "demoItem"; mnemonic: "D"; action: root.commands.demo }
}
