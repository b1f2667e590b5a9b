// The whole setup screen with the bike plugged in: the first cable carries current.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    id: root
    width: 1100
    height: 820

    Rectangle { anchors.fill: parent; color: Theme.night }

    SetupRig {
        id: rig
        Component.onCompleted: {
            model.trainer.scan()
            bluetoothOn()
            advertise("F1:22:33:44:55:66", "KICKR CORE 5A21", -50)
            model.trainer.connect("F1:22:33:44:55:66")
            run(1)
            pedal(160)
            model.setupFocus = SetupItem.Bridge
        }
    }

    SetupView {
        anchors.fill: parent
        model: rig.model
        clock: rig.clock
    }
}
