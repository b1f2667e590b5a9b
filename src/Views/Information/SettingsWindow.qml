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

        // The keyboard's place is always in sight: a control that Tab or its key reaches outside the
        // part in view scrolls into it, with a little room round it. A click or the window coming
        // back leaves the form where the player put it.
        readonly property real revealMargin: Theme.smallSpacing

        function reveal(item) {
            const reason = item ? item.focusReason : undefined
            if (reason !== Qt.TabFocusReason && reason !== Qt.BacktabFocusReason && reason !== Qt.ShortcutFocusReason)
                return
            const flick = scroller.contentItem as Flickable
            if (!flick || !scroller.inForm(item))
                return
            const top = item.mapToItem(flick.contentItem, 0, 0).y - scroller.revealMargin
            const bottom = top + item.height + 2 * scroller.revealMargin
            const end = Math.max(0, flick.contentHeight - flick.height)
            if (top < flick.contentY)
                flick.contentY = Math.max(0, top)
            else if (bottom > flick.contentY + flick.height)
                flick.contentY = Math.min(end, bottom - flick.height)
        }

        function inForm(item) {
            for (let up = item; up; up = up.parent) {
                if (up === form)
                    return true
            }
            return false
        }

        AppSettingsView {
            id: form
            objectName: "settingsView"
            width: scroller.availableWidth
            height: Math.max(implicitHeight, scroller.availableHeight)
            app: root.app
            model: root.model
            information: root.information
            updates: root.updates
        }
    }
    onActiveFocusItemChanged: scroller.reveal(root.activeFocusItem)

    // Esc and Ctrl+W close it, as they close the program's other secondary windows.
    Shortcut {
        sequences: MenuShortcuts.closeWindow
        onActivated: root.close()
    }
}
