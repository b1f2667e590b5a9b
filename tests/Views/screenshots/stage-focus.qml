// The stage, idle in the demo, with the keyboard's focus on Start: its focus ring.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    width: 900
    height: 900

    StageRig { id: rig }

    RoomBackdrop {
        anchors.fill: parent
        brightness: rig.model.displayBrightness
        clock: rig.clock
        hasPoof: rig.model.hasPoof
        poofAt: rig.model.poofAt
    }

    StageView {
        id: stage
        anchors.fill: parent
        model: rig.model
        clock: rig.clock
    }

    // Once the window shows: as Tab would, along the focus chain.
    Timer {
        running: true
        interval: 50
        onTriggered: {
            let item = stage.nextItemInFocusChain(true)
            for (let i = 0; i < 40 && item && item.objectName !== "startButton"; ++i)
                item = item.nextItemInFocusChain(true)
            if (item)
                item.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
