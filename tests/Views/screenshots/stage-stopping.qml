// The stage while the lamps are put back: the spinner alone.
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
        anchors.fill: parent
        model: rig.model
        clock: rig.clock
    }

    // Putting the lamps back from an earlier session, the Bridge slow to answer.
    Component.onCompleted: {
        rig.leaveRecoveryRecord()
        rig.launchWithBridge(false)
        rig.holdBridgeAnswers()
        rig.model.recoverLights()
    }
}
