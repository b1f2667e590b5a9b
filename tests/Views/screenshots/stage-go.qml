// The stage at GO!, the moment the countdown ends.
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

    Component.onCompleted: { rig.model.start(); rig.run(3.1) }
}
