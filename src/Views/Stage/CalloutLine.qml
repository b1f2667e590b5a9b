// The callout's main line, upper-cased. A new text cross-fades with the one before, eased out over
// a moment; under reduce motion it changes at once.
pragma ComponentBehavior: Bound
import QtQuick
import Glowmill

Item {
    id: root

    required property string text
    required property color color
    // A blown result's big, wide line.
    required property bool big
    // The dark shadow under a white line.
    required property bool danger
    property bool fades: true
    // The rattle's displacement.
    property size shift

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight

    // The line as it stands once the changes of one moment are over, for the copy that fades out: the
    // text, its colour and its size may change one after the other, and a start may pass through a
    // phase in the same moment, which is never seen and so never fades.
    property var shown: ({})
    property bool completed: false

    function commit() {
        root.shown = { text: root.text, color: root.color, big: root.big, danger: root.danger }
    }

    onTextChanged: {
        if (root.completed && root.fades && root.shown.text !== root.text) {
            leaving.text = root.shown.text
            leaving.color = root.shown.color
            leaving.big = root.shown.big
            leaving.danger = root.shown.danger
            crossFade.restart()
        } else {
            crossFade.stop()
            leaving.opacity = 0
            line.opacity = 1
        }
        Qt.callLater(root.commit)
    }
    onColorChanged: Qt.callLater(root.commit)
    onBigChanged: Qt.callLater(root.commit)
    onDangerChanged: Qt.callLater(root.commit)
    Component.onCompleted: {
        root.commit()
        root.completed = true
    }

    component Line: Text {
        property bool big
        property bool danger

        anchors.centerIn: parent
        transform: Translate { x: root.shift.width; y: root.shift.height }
        font.family: Theme.roundedFamily
        font.capitalization: Font.AllUppercase
        font.pixelSize: big ? 52 : 34
        font.letterSpacing: big ? 6 : 2
        font.weight: Font.Black
        style: danger ? Text.Raised : Text.Normal
        styleColor: Theme.shadowStrong
    }

    Line {
        id: leaving
        objectName: "calloutLeaving"
        opacity: 0
        visible: opacity > 0
        Accessible.ignored: true
    }

    Line {
        id: line
        objectName: "calloutText"
        text: root.text
        color: root.color
        big: root.big
        danger: root.danger
        Accessible.role: Accessible.StaticText
        Accessible.name: root.text
    }

    ParallelAnimation {
        id: crossFade
        NumberAnimation {
            target: line; property: "opacity"; from: 0; to: 1
            duration: StageMotion.calloutMilliseconds; easing: StageMotion.easeOut
        }
        NumberAnimation {
            target: leaving; property: "opacity"; from: 1; to: 0
            duration: StageMotion.calloutMilliseconds; easing: StageMotion.easeOut
        }
    }
}
