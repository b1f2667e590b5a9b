// The setup screen with the keyboard's focus on the Hue Bridge socket: its focus ring beside the
// amber of the chosen socket.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    width: 1100
    height: 820

    Rectangle { anchors.fill: parent; color: Theme.night }

    SetupRig { id: rig }

    SetupView {
        id: setup
        anchors.fill: parent
        model: rig.model
        clock: rig.clock
    }

    // Once the window shows: as Tab would, along the focus chain.
    Timer {
        running: true
        interval: 50
        onTriggered: {
            let item = setup.nextItemInFocusChain(true)
            for (let i = 0; i < 40 && item && item.objectName !== "bridgeSocket"; ++i)
                item = item.nextItemInFocusChain(true)
            if (item)
                item.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
