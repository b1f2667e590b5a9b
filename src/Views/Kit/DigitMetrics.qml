// The metrics of a font with the width of its widest digit: the cell each digit of a figure takes so
// that the figure keeps its width as it changes (the face has proportional figures only).
import QtQuick

FontMetrics {
    id: metrics

    // Passed the font so that it is measured again whenever the font changes.
    readonly property real digitWidth: metrics.widest(metrics.font)

    function widest(font) {
        return Math.max(...("0123456789".split("").map((d) => metrics.advanceWidth(d))))
    }
}
