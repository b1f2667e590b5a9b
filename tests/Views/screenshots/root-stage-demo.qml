// The main window's content in the demo: the stage with both plugs, the demo badge and the lit room.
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
        rig.run(0.5)
    }
}
