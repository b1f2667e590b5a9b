// A line of text whose digits each take the width of the widest digit, so that a figure that changes
// keeps its place and does not jiggle. The face has proportional figures only, and this Qt has no
// font feature to ask for tabular ones; other characters keep their own widths.
import QtQuick

Row {
    id: root

    property string text
    property font font
    property color color: "white"

    baselineOffset: metrics.ascent
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    FontMetrics {
        id: metrics
        // Passed the font so that it is measured again whenever the font changes.
        readonly property real digitWidth: metrics.widest(metrics.font)
        font: root.font

        function widest(font) {
            return Math.max(...("0123456789".split("").map((d) => metrics.advanceWidth(d))))
        }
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
