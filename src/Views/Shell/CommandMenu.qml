// A menu of command items whose mnemonic letters choose them while it is open, as in the desktop's
// own menus: Qt Quick's menus answer only the arrow keys, Return and Esc.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

Menu {
    id: root

    // As the style's own, with the letter keys added.
    contentItem: ListView {
        implicitHeight: contentHeight
        model: root.contentModel
        interactive: Window.window ? contentHeight + root.topPadding + root.bottomPadding > Window.window.height
                                   : false
        clip: true
        currentIndex: root.currentIndex
        // The menu moves through its items; the list only hears the letters.
        keyNavigationEnabled: false

        ScrollIndicator.vertical: ScrollIndicator {}

        // An item's letter, bare or with Alt; with Alt, the key comes here rather than to the shortcuts
        // Qt makes of the mnemonics, which close the menu and run nothing.
        Keys.onShortcutOverride: event => event.accepted = root.commandFor(root.letterOf(event)) !== null
        Keys.onPressed: event => {
            // Alt alone would close the menu before its letter came.
            if (event.key === Qt.Key_Alt) {
                event.accepted = true
                return
            }
            const command = root.commandFor(root.letterOf(event))
            if (command) {
                event.accepted = true
                command.choose()
            }
        }
    }

    // A menu opened from the menu bar's keys keeps the focus on itself, where the letters would miss
    // the list.
    onOpened: contentItem.forceActiveFocus()

    // The letter a key event types, with or without Shift and Alt; empty for any other key.
    function letterOf(event: KeyEvent): string {
        return event.modifiers & ~(Qt.ShiftModifier | Qt.AltModifier | Qt.KeypadModifier) ? "" : event.text
    }

    // The enabled item whose mnemonic is `letter`, in either case; null for none.
    function commandFor(letter: string): CommandItem {
        if (letter.length !== 1)
            return null
        for (let i = 0; i < count; ++i) {
            const command = itemAt(i) as CommandItem
            if (command && command.enabled && command.mnemonic.toLowerCase() === letter.toLowerCase())
                return command
        }
        return null
    }
}
