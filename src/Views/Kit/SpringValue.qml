// A number that follows `to`: along the stage's spring when `springs()`, asked at the moment of the
// change, says so, else at once. Asked then rather than bound, so that what caused the change (the
// phase, the game) decides, whatever order the bindings it sets off run in.
import QtQuick
import Glowmill

QtObject {
    id: root

    required property real to
    // What shows.
    property real value
    property real response: StageMotion.layoutResponse
    property var springs: () => false
    readonly property bool moving: motion.running

    property bool completed: false
    property StageSpring motion: StageSpring {
        target: root
        property: "value"
        response: root.response
    }

    onToChanged: {
        root.motion.stop()
        if (root.completed && root.springs()) {
            root.motion.from = root.value
            root.motion.to = root.to
            root.motion.start()
        } else {
            root.value = root.to
        }
    }
    Component.onCompleted: {
        root.value = root.to
        root.completed = true
    }
}
