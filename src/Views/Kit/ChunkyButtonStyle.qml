// The chunky capsule button: heavy rounded capitals on a shaded capsule (filled) or a tinted one.
import QtQuick
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    property color color: Theme.amber
    property real size: 13
    property bool filled: false
    // A symbol name shown before the text, or empty for text alone.
    property string symbol

    readonly property color labelColor: root.filled ? Theme.dark(metrics.filledLabelOpacity) : root.color

    ChunkyButtonMetrics {
        id: metrics
        size: root.size
    }

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: metrics.horizontalPadding
    rightPadding: metrics.horizontalPadding
    topPadding: metrics.verticalPadding
    bottomPadding: metrics.verticalPadding
    opacity: metrics.opacity(root.enabled)
    scale: metrics.scale(root.down)

    Behavior on scale {
        // Stands in for a critically damped spring of 0.18 s response.
        NumberAnimation {
            duration: metrics.pressMilliseconds
            easing.type: Easing.OutCubic
        }
    }

    Accessible.name: root.text
    // Qt 6.4 reports no disabled state, and its press action does not click.
    Accessible.description: root.enabled ? "" : "Unavailable"
    Accessible.onPressAction: if (root.enabled) root.clicked()

    contentItem: Row {
        spacing: root.size * 0.4

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.symbol !== ""
            name: root.symbol
            size: root.size
            color: root.labelColor
        }

        RoundedText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.labelColor
            font.pixelSize: root.size
            font.weight: Font.ExtraBold
            font.letterSpacing: metrics.tracking
            font.capitalization: Font.AllUppercase
        }
    }

    background: Item {
        implicitWidth: root.size * 4
        implicitHeight: root.size * 2

        SoftShadow {
            id: shadow
            anchors.fill: parent
            anchors.margins: -spread
            anchors.topMargin: -spread + metrics.shadowOffset
            anchors.bottomMargin: -spread - metrics.shadowOffset
            radius: metrics.shadowBlur
            color: root.color
            opacity: metrics.shadowOpacity(root.filled, root.enabled)
            visible: opacity > 0
        }

        Rectangle {
            id: capsule
            objectName: "capsule"
            anchors.fill: parent
            radius: height / 2
            color: root.filled ? root.color : Qt.rgba(root.color.r, root.color.g, root.color.b, metrics.outlineFillOpacity)
            gradient: root.filled ? shading : null
            border.width: metrics.borderWidth(root.filled)
            border.color: root.filled ? Theme.light(metrics.borderOpacity(true))
                                      : Qt.rgba(root.color.r, root.color.g, root.color.b, metrics.borderOpacity(false))
        }

        Gradient {
            id: shading
            GradientStop { position: 0; color: Qt.lighter(root.color, 1.12) }
            GradientStop { position: 1; color: Qt.darker(root.color, 1.15) }
        }
    }
}
