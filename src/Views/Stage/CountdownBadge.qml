// The countdown badge: the number counting down, then "GO!". Each new number and the "GO!" replace
// the one before, which grows and fades away as the new one shrinks into place; under reduce motion
// they only fade.
pragma ComponentBehavior: Bound
import QtQuick
import Glowmill

Item {
    id: root

    required property bool counting
    required property int countdown
    required property bool showsGo
    property bool reduceMotion: false

    readonly property bool shows: root.counting || root.showsGo
    // Which badge shows: the number, 99 for "GO!", -1 for none.
    readonly property int identity: !root.shows ? -1 : root.counting ? root.countdown : 99
    readonly property string text: root.textFor(root.identity)

    function textFor(identity) {
        return identity < 0 ? "" : identity === 99 ? "GO!" : String(identity)
    }

    // The face that takes the next badge; the two take turns, so one can leave as the other comes.
    property int next: 0
    property Face current: null

    function present() {
        if (root.current)
            root.current.leave()
        root.current = null
        if (root.identity < 0)
            return
        const face = root.next === 0 ? first : second
        root.next = 1 - root.next
        face.enter(root.identity)
        root.current = face
    }

    onIdentityChanged: root.present()
    Component.onCompleted: {
        if (root.identity < 0)
            return
        first.land(root.identity)
        root.current = first
        root.next = 1
    }

    visible: root.shows || first.opacity > 0 || second.opacity > 0
    implicitWidth: Math.max(first.implicitWidth, second.implicitWidth)
    implicitHeight: Math.max(first.implicitHeight, second.implicitHeight)

    component Face: Text {
        id: face
        objectName: "badgeFace"

        property int shown: -1
        // The scale an arriving badge starts from and a leaving one grows to.
        readonly property real far: root.reduceMotion ? 1 : 1.8

        function enter(identity) {
            face.shown = identity
            go.stop()
            face.opacity = 0
            face.scale = face.far
            toOpacity.to = 1
            toScale.to = 1
            go.start()
        }
        function leave() {
            go.stop()
            toOpacity.to = 0
            toScale.to = face.far
            go.start()
        }
        function land(identity) {
            face.shown = identity
            face.opacity = 1
            face.scale = 1
        }

        anchors.horizontalCenter: parent.horizontalCenter
        opacity: 0
        visible: opacity > 0
        text: root.textFor(face.shown)
        color: face.shown === 99 ? Theme.green : Theme.text
        font.family: Theme.roundedFamily
        font.pixelSize: face.shown === 99 ? 60 : 76
        font.weight: Font.Black

        TextShadow {
            x: -spread
            y: -spread
            z: -1
            width: face.width + 2 * spread
            height: face.height + 2 * spread
            text: face.text
            font: face.font
            color: Theme.dark(0.6)
            radius: 10
        }

        ParallelAnimation {
            id: go
            StageSpring { id: toOpacity; target: face; property: "opacity"; response: StageMotion.countdownResponse }
            StageSpring { id: toScale; target: face; property: "scale"; response: StageMotion.countdownResponse }
        }
    }

    Face { id: first }
    Face { id: second }
}
