// The value stepper: a caption over minus, a whole-number reading with its unit, and plus.
// It writes `value` only from its buttons and its accessibility action; the caller owns the value
// and binds it back.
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

    Accessible.role: Accessible.SpinBox
    Accessible.name: root.label
    Accessible.description: rules.accessibleValue
    Accessible.onIncreaseAction: root.increment()
    Accessible.onDecreaseAction: root.decrement()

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

    // A button that turns off at its end of the range hands the keyboard's focus to the other one.
    FocusHandoff {
        id: handoff
        area: buttons
        next: () => rules.canDecrement ? minus : plus
    }

    Row {
        id: buttons
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.mediumSpacing

        RoundButtonStyle {
            id: minus
            objectName: "minus"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "minus"
            color: root.color
            diameter: 30
            enabled: rules.canDecrement
            onEnabledChanged: handoff.check()
            autoRepeat: true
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
            id: plus
            objectName: "plus"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "plus"
            color: root.color
            diameter: 30
            enabled: rules.canIncrement
            onEnabledChanged: handoff.check()
            autoRepeat: true
            onClicked: root.increment()
            Accessible.ignored: true
        }
    }
}
