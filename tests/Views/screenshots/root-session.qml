// The main window's content during a demo session: a free ride under way on the stage, the room lit.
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
        rig.model.screen = AppScreen.Stage
        rig.model.demoWatts = 210
        rig.run(0.5)
        rig.model.start()
        rig.run(12)
    }
}
