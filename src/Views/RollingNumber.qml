// A number rounded to a whole, each character in a cell as wide as the widest digit (the face has
// proportional figures only), so that the figure does not jiggle as it counts. A digit that changes
// rolls on its own: upwards while the value rises, downwards while it falls; at once when `rolls` is off.
import QtQuick
import Glowmill

Row {
    id: root

    // The unrounded value: it decides which way the digits roll.
    required property real value
    property font font
    property color color: "white"
    property bool rolls: true

    // What shows, as the cells show it.
    property string text
    property real valueAtLastChange

    baselineOffset: metrics.ascent

    function show() {
        const shown = String(Math.round(root.value))
        if (shown === root.text)
            return
        const rising = root.value > root.valueAtLastChange
        root.text = shown
        root.valueAtLastChange = root.value
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i)
            if (cell)
                cell.change(rising)
        }
    }

    onValueChanged: root.show()
    Component.onCompleted: {
        root.text = String(Math.round(root.value))
        root.valueAtLastChange = root.value
    }

    FontMetrics {
        id: metrics
        // Passed the font so that it is measured again whenever the font changes.
        readonly property real cellWidth: metrics.widest(metrics.font)
        font: root.font

        function widest(font) {
            return Math.max(...("0123456789".split("").map((d) => metrics.advanceWidth(d))))
        }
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

            function change(rising) {
                if (incoming.text === cell.character)
                    return
                roll.stop()
                outgoing.text = incoming.text
                incoming.text = cell.character
                if (!root.rolls) {
                    incoming.y = 0
                    incoming.opacity = 1
                    outgoing.opacity = 0
                    return
                }
                const travel = metrics.height * 0.5
                incoming.y = rising ? travel : -travel
                incoming.opacity = 0
                outgoing.y = 0
                outgoing.opacity = 1
                outgoingTo.to = rising ? -travel : travel
                roll.start()
            }

            visible: cell.character !== ""
            width: metrics.cellWidth
            height: metrics.height
            Component.onCompleted: incoming.text = cell.character

            Text {
                id: outgoing
                objectName: "leavingDigit"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                opacity: 0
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
                color: root.color
                font: root.font
                Accessible.ignored: true
            }

            ParallelAnimation {
                id: roll
                NumberAnimation {
                    target: incoming; property: "y"; to: 0
                    duration: StageMotion.rollMilliseconds; easing: StageMotion.easeOut
                }
                NumberAnimation {
                    target: incoming; property: "opacity"; to: 1
                    duration: StageMotion.rollMilliseconds; easing: StageMotion.easeOut
                }
                NumberAnimation {
                    id: outgoingTo
                    target: outgoing; property: "y"
                    duration: StageMotion.rollMilliseconds; easing: StageMotion.easeOut
                }
                NumberAnimation {
                    target: outgoing; property: "opacity"; to: 0
                    duration: StageMotion.rollMilliseconds; easing: StageMotion.easeOut
                }
            }
        }
    }
}
