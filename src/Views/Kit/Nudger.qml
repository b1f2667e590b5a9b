// The value stepper: a caption over minus, a whole-number reading with its unit, and plus.
// It writes `value` only from its buttons and its accessibility actions; the caller owns the value
// and binds it back. The row of minus, reading and plus is the one element that the keyboard and a
// screen reader reach: a spin button with the value and its range.
pragma ComponentBehavior: Bound
import QtQuick
import Glowmill

Column {
    id: root

    required property string label
    required property real value
    required property real step
    required property real lower
    required property real upper
    property string unit
    property color color: Theme.text

    // The new value, from a press or an accessibility action; the caller stores it.
    signal moved(real value)

    function decrement() { root.moved(rules.decremented) }
    function increment() { root.moved(rules.incremented) }

    NudgerRules {
        id: rules
        value: root.value
        step: root.step
        lower: root.lower
        upper: root.upper
        unit: root.unit
    }

    spacing: Theme.tightSpacing

    FontMetrics {
        id: numberMetrics
        readonly property real cellWidth: Math.max(...("0123456789".split("").map((d) => advanceWidth(d))))
        font.family: Theme.roundedFamily
        font.pixelSize: 28
        font.weight: Font.Black
    }

    RoundedText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        color: Theme.textSecondary
        font.pixelSize: Theme.captionSize
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.5
        font.capitalization: Font.AllUppercase
        Accessible.ignored: true
    }

    Row {
        id: spin
        objectName: "spin"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.mediumSpacing

        // What Qt's accessibility reads as the value and its range, by these names; a screen reader
        // sets `value` directly.
        property real value: root.value
        readonly property real minimumValue: root.lower
        readonly property real maximumValue: root.upper
        readonly property real stepSize: root.step

        activeFocusOnTab: true
        Accessible.role: Accessible.SpinBox
        Accessible.name: root.label
        Accessible.description: rules.accessibleValue
        Accessible.focusable: true
        Accessible.onIncreaseAction: root.increment()
        Accessible.onDecreaseAction: root.decrement()
        Keys.onUpPressed: root.increment()
        Keys.onRightPressed: root.increment()
        Keys.onDownPressed: root.decrement()
        Keys.onLeftPressed: root.decrement()

        // The caller's value comes back through the binding and is no new value. One set from outside
        // goes to the caller within the bounds (nothing for a value that is not a number), and the
        // binding takes over again, so that the reading stays the caller's.
        onValueChanged: {
            if (spin.value === root.value || (isNaN(spin.value) && isNaN(root.value)))
                return
            const wanted = Math.min(Math.max(spin.value, root.lower), root.upper)
            spin.value = Qt.binding(() => root.value)
            if (!isNaN(wanted) && wanted !== root.value)
                root.moved(wanted)
        }

        RoundButtonStyle {
            objectName: "minus"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "minus"
            color: root.color
            diameter: 30
            enabled: rules.canDecrement
            autoRepeat: true
            // Not a stop of its own: the keyboard steps the whole stepper.
            focusPolicy: Qt.NoFocus
            onClicked: root.decrement()
            Accessible.ignored: true
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(78, reading.implicitWidth)
            height: reading.implicitHeight

            Row {
                id: reading
                anchors.centerIn: parent
                spacing: Theme.hairSpacing

                // The face has proportional figures only: each character sits in a cell as wide as
                // the widest digit, so that the reading does not jiggle as it counts.
                Row {
                    id: number
                    objectName: "number"
                    property string text: rules.reading
                    baselineOffset: numberMetrics.ascent

                    Repeater {
                        model: number.text.split("")

                        Text {
                            required property string modelData
                            width: numberMetrics.cellWidth
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            color: Theme.text
                            font: numberMetrics.font
                            Accessible.ignored: true
                        }
                    }
                }

                RoundedText {
                    objectName: "unit"
                    anchors.baseline: number.baseline
                    text: root.unit
                    color: Theme.textSecondary
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.Bold
                    Accessible.ignored: true
                }
            }
        }

        RoundButtonStyle {
            objectName: "plus"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "plus"
            color: root.color
            diameter: 30
            enabled: rules.canIncrement
            autoRepeat: true
            focusPolicy: Qt.NoFocus
            onClicked: root.increment()
            Accessible.ignored: true
        }
    }
}
