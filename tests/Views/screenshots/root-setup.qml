// The main window's content with nothing set up: the setup screen under the title bar, the room dim.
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
        rig.launchBare()
        root.active = true
    }
}
