// The round symbol button: a tinted circle with a ring; the press shows at once.
import QtQuick
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    property color color: Theme.text
    property real diameter: 30
    property string symbol

    RoundButtonMetrics {
        id: metrics
        diameter: root.diameter
    }

    implicitWidth: root.diameter
    implicitHeight: root.diameter
    padding: 0
    // Qt 6.4 reports no disabled state, and its press action does not click.
    Accessible.description: root.enabled ? "" : "Unavailable"
    Accessible.onPressAction: if (root.enabled) root.clicked()
    opacity: metrics.opacity(root.enabled)
    scale: metrics.scale(root.down)

    contentItem: SymbolImage {
        name: root.symbol
        size: metrics.symbolSize
        color: root.color
        font.bold: true
    }

    background: Rectangle {
        objectName: "circle"
        implicitWidth: root.diameter
        implicitHeight: root.diameter
        radius: width / 2
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, metrics.fillOpacity(root.down))
        border.width: metrics.borderWidth
        border.color: Qt.rgba(root.color.r, root.color.g, root.color.b, metrics.borderOpacity)
    }

    // The circle, not its bounding square, takes the clicks.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const dx = point.x - root.width / 2
            const dy = point.y - root.height / 2
            return dx * dx + dy * dy <= (root.width / 2) * (root.width / 2)
        }
    }
}
