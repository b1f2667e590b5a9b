// The room backdrop at brightness 0.
import QtQuick
import Glowmill

Item {
    id: root
    width: 640
    height: 420

    property ViewClock clock

    RoomBackdrop {
        anchors.fill: parent
        brightness: 0
        clock: root.clock
        hasPoof: false
        poofAt: root.clock ? root.clock.now() : 0
    }
}
