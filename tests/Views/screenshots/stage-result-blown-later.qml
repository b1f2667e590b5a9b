// The stage after the smoke has gone: the dark bulb with its broken filament.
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

    Component.onCompleted: { rig.model.mode = GameMode.Challenge; rig.model.demoWatts = 150; rig.run(0.4); rig.model.start(); rig.run(6); rig.model.demoWatts = 230; for (let i = 0; i < 1000 && rig.model.phase !== Phase.Result; ++i) rig.run(0.04); rig.run(2) }
}
