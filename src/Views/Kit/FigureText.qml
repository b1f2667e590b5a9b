// A line of text whose digits each take the width of the widest digit, so that a figure that changes
// keeps its place and does not jiggle. The face has proportional figures only, and this Qt has no
// font feature to ask for tabular ones; other characters keep their own widths.
pragma ComponentBehavior: Bound
import QtQuick
import Glowmill

Row {
    id: root

    property string text
    property font font
    property color color: Theme.text

    baselineOffset: metrics.ascent
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    DigitMetrics {
        id: metrics
        font: root.font
    }

    Repeater {
        model: root.text.length

        Text {
            required property int index
            readonly property string character: root.text.charAt(index)
            readonly property bool digit: character >= "0" && character <= "9"

            width: digit ? metrics.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: character
            color: root.color
            font: root.font
            Accessible.ignored: true
        }
    }
}
