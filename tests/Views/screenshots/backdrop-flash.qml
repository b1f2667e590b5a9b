// The room backdrop at brightness 0.6, at the blow-out flash.
import QtQuick
import Glowmill

Item {
    id: root
    width: 640
    height: 420

    property ViewClock clock

    RoomBackdrop {
        anchors.fill: parent
        brightness: 0.6
        clock: root.clock
        hasPoof: true
        poofAt: root.clock ? root.clock.now() : 0
    }
}
