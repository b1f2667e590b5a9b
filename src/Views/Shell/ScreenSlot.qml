// One of the main window's two screens: built while it shows or slides, moving and fading in and out.
import QtQuick
import Glowmill

Loader {
    id: root

    required property bool shown
    // Where the screen rests while hidden, relative to where it shows.
    required property real hiddenX
    // 0 switches at once.
    required property int milliseconds

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    x: root.shown ? 0 : root.hiddenX
    opacity: root.shown ? 1 : 0
    // Kept while it fades out, so that the leaving screen is seen to go.
    active: root.shown || root.opacity > 0
    focus: root.shown

    // The leaving screen takes no clicks or keys as it goes.
    LeavingGate {
        anchors.fill: parent
        z: 1
        over: root
        leaving: !root.shown && root.active
    }

    Behavior on x {
        enabled: root.milliseconds > 0
        NumberAnimation { duration: root.milliseconds; easing.type: Easing.OutCubic }
    }
    Behavior on opacity {
        enabled: root.milliseconds > 0
        NumberAnimation { duration: root.milliseconds; easing.type: Easing.OutCubic }
    }
}
