// The stage after a challenge kept in the zone to the end.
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

    Component.onCompleted: { rig.model.mode = GameMode.Challenge; rig.model.duration = 15; rig.model.demoWatts = 150; rig.run(0.4); rig.model.start(); rig.run(19) }
}
