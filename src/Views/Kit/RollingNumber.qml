// A number rounded to a whole (or a figure the caller works out), each character in a cell as wide as
// the widest digit (the face has proportional figures only), so that the figure does not jiggle as it
// counts. A digit that changes rolls on its own: upwards while the value rises, downwards while it
// falls; at once when `rolls` is off.
pragma ComponentBehavior: Bound
import QtQuick
import Glowmill

Row {
    id: root

    required property real value
    // What the cells show for the value; the digits roll up when it grows, down when it shrinks.
    property string figure: String(Math.round(root.value))
    property font font
    property color color: Theme.text
    property bool rolls: true

    // What shows, as the cells show it.
    property string text

    baselineOffset: metrics.ascent

    function show() {
        const shown = root.figure
        if (shown === root.text)
            return
        const rising = Number(shown) > Number(root.text)
        root.text = shown
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i)
            if (cell)
                cell.change(rising)
        }
        root.rollProgress = root.rolls ? 0 : 1
        root.rollStartedAt = root.rolls ? root.millisecondsNow() : 0
    }

    // The controller's clock: the roll steps on its ticks, in the frames the game draws anyway.
    // Without one it steps on a timer of its own at the same rate.
    property ViewClock clock

    function millisecondsNow() {
        return root.clock ? root.clock.now() * 1000 : Date.now()
    }

    // How far the digits that changed last have rolled, 0 to 1, eased out.
    property real rollProgress: 1
    readonly property real rolled: 1 - Math.pow(1 - root.rollProgress, 3)
    property double rollStartedAt: 0

    function step() {
        root.rollProgress = Math.min(1, (root.millisecondsNow() - root.rollStartedAt) / StageMotion.rollMilliseconds)
    }

    // The roll moves in steps, 25 a second: the figure changes about five times a second, and an
    // animation at the display's rate would have the window redraw every frame of a session.
    Connections {
        target: root.clock
        enabled: root.rollProgress < 1
        function onTicked() { root.step() }
    }
    Timer {
        interval: 40
        repeat: true
        running: root.rollProgress < 1 && !root.clock
        onTriggered: root.step()
    }

    onFigureChanged: root.show()
    Component.onCompleted: {
        root.text = root.figure
    }

    DigitMetrics {
        id: metrics
        font: root.font
    }

    Repeater {
        id: cells
        // One cell per place, the highest first; the spare ones at the front stay hidden.
        model: Math.max(5, root.text.length)

        Item {
            id: cell
            objectName: "digitCell"

            required property int index
            // 0 for the units.
            readonly property int place: cells.count - 1 - cell.index
            readonly property string character: root.text.length > cell.place
                                                 ? root.text.charAt(root.text.length - 1 - cell.place) : ""

            // Whether this digit changed with the last change of the figure, and which way it rolls:
            // 1 up (in from below), -1 down.
            property bool rolling: false
            property int direction: 1
            readonly property real travel: metrics.height * 0.5

            function change(rising) {
                cell.rolling = incoming.text !== cell.character && root.rolls
                if (incoming.text === cell.character)
                    return
                outgoing.text = incoming.text
                incoming.text = cell.character
                cell.direction = rising ? 1 : -1
            }

            visible: cell.character !== ""
            width: metrics.digitWidth
            height: metrics.height
            Component.onCompleted: incoming.text = cell.character

            Text {
                id: outgoing
                objectName: "leavingDigit"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                y: cell.rolling ? -cell.direction * cell.travel * root.rolled : 0
                opacity: cell.rolling ? 1 - root.rolled : 0
                visible: opacity > 0
                color: root.color
                font: root.font
                Accessible.ignored: true
            }

            Text {
                id: incoming
                objectName: "digit"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                y: cell.rolling ? cell.direction * cell.travel * (1 - root.rolled) : 0
                opacity: cell.rolling ? root.rolled : 1
                color: root.color
                font: root.font
                Accessible.ignored: true
            }
        }
    }
}
