// A tile-shaped button for one game: its symbol in a disc, its title and tagline.
import QtQuick
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    required property string title
    required property string tagline
    required property string symbol
    required property color color
    required property bool selected
    // Asked at a change of `selected` whether the tile moves there along the stage's spring.
    property var springs: () => false

    // 1 selected, 0 not, and in between while it changes.
    readonly property real lit: litSpring.value
    SpringValue {
        id: litSpring
        to: root.selected ? 1 : 0
        springs: root.springs
    }

    function mix(from, to) {
        return Qt.rgba(from.r + (to.r - from.r) * root.lit, from.g + (to.g - from.g) * root.lit,
                       from.b + (to.b - from.b) * root.lit, from.a + (to.a - from.a) * root.lit)
    }
    function tinted(opacity) {
        return Qt.rgba(root.color.r, root.color.g, root.color.b, opacity)
    }

    padding: 14
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    focusPolicy: Qt.TabFocus
    Accessible.name: root.title
    Accessible.description: root.tagline
    Accessible.checkable: true
    Accessible.checked: root.selected

    background: Item {
        SoftShadow {
            x: -spread
            y: -spread
            width: parent.width + 2 * spread
            height: parent.height + 2 * spread
            visible: root.lit > 0
            color: root.tinted(0.35 * root.lit)
            radius: 16
            cornerRadius: 20
        }

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: root.mix(Qt.rgba(1, 1, 1, 0.04), root.tinted(0.12))
            border.width: 1 + root.lit
            border.color: root.mix(Qt.rgba(1, 1, 1, 0.08), root.color)
        }
    }

    contentItem: Row {
        spacing: 14
        opacity: 0.6 + 0.4 * root.lit

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            height: 50
            radius: 25
            color: root.tinted(0.05 + 0.13 * root.lit)

            SymbolImage {
                anchors.centerIn: parent
                name: root.symbol
                size: 26
                font.bold: true
                color: root.mix(Qt.rgba(1, 1, 1, 0.4), root.color)
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                text: root.title
                color: "white"
                font.family: Theme.roundedFamily
                font.pixelSize: 18
                font.weight: Font.Black
                font.letterSpacing: 1
                font.capitalization: Font.AllUppercase
            }

            Text {
                text: root.tagline
                color: Qt.rgba(1, 1, 1, 0.65)
                font.family: Theme.roundedFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }
}
