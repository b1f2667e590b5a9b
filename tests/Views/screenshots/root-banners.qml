// Both banners at once, the error above the pending light recovery, over the stage with a real Bridge.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    width: 1100
    height: 820

    StageRig { id: rig }

    // Made once the rig has launched its controller: the launch replaces the rig's first one.
    Loader {
        id: root
        anchors.fill: parent
        active: false
        sourceComponent: RootView {
            model: rig.model
            clock: rig.clock
            reduceMotion: true
        }
    }

    Component.onCompleted: {
        rig.leaveRecoveryRecord()
        rig.launchWithBridge(false)
        root.active = true
        rig.model.screen = AppScreen.Stage
        rig.model.error = "Couldn't reach the Bridge: the connection timed out."
        rig.run(0.5)
    }
}
