// Both banners at once, the error above the pending light recovery, over the stage with a real Bridge.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    width: 1100
    height: 820

    StageRig { id: rig }

    RootView {
        anchors.fill: parent
        model: rig.model
        clock: rig.clock
        reduceMotion: true
    }

    Component.onCompleted: {
        rig.leaveRecoveryRecord()
        rig.launchWithBridge(false)
        rig.model.screen = AppScreen.Stage
        rig.model.error = "Couldn't reach the Bridge: the connection timed out."
        rig.run(0.5)
    }
}
