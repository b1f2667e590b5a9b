// The callout's main line, upper-cased, glowing in the callout's colour (a white one does not glow),
// over a dark shadow in danger. A new text cross-fades with the one before, eased out over a moment;
// under reduce motion it changes at once.
pragma ComponentBehavior: Bound
import QtQuick
import Glowmill

Item {
    id: root

    required property string text
    required property color color
    // The callout's colour, which the glow takes even while the line itself is white in danger.
    property color glowColor: root.color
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
        root.shown = { text: root.text, color: root.color, glowColor: root.glowColor, big: root.big,
                       danger: root.danger }
    }

    onTextChanged: {
        if (root.completed && root.fades && root.shown.text !== root.text) {
            leaving.text = root.shown.text
            leaving.color = root.shown.color
            leaving.glowColor = root.shown.glowColor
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
    onGlowColorChanged: Qt.callLater(root.commit)
    onBigChanged: Qt.callLater(root.commit)
    onDangerChanged: Qt.callLater(root.commit)
    Component.onCompleted: {
        root.commit()
        root.completed = true
    }

    component Line: Text {
        id: line
        property bool big
        property bool danger
        property color glowColor

        anchors.centerIn: parent
        transform: Translate { x: root.shift.width; y: root.shift.height }
        font.family: Theme.roundedFamily
        font.capitalization: Font.AllUppercase
        font.pixelSize: big ? 52 : 34
        font.letterSpacing: big ? 6 : 2
        font.weight: Font.Black

        // Under the line, the glow lowest: it glows around the line and its dark shadow together.
        TextShadow {
            objectName: "calloutGlow"
            x: -spread
            y: -spread
            z: -2
            width: line.width + 2 * spread
            height: line.height + 2 * spread
            visible: !Qt.colorEqual(line.glowColor, Theme.text)
            text: line.text
            font: line.font
            color: Qt.rgba(line.glowColor.r, line.glowColor.g, line.glowColor.b, 0.6)
            radius: 14
        }

        TextShadow {
            objectName: "calloutShadow"
            x: -spread
            y: -spread + 2
            z: -1
            width: line.width + 2 * spread
            height: line.height + 2 * spread
            visible: line.danger
            text: line.text
            font: line.font
            color: Theme.shadowStrong
            radius: 4
        }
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
        glowColor: root.glowColor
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
