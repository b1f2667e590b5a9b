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
    Accessible.onPressAction: if (root.enabled) root.clicked()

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
            color: root.mix(Theme.fillFaint, root.tinted(0.12))
            border.width: 1 + root.lit
            border.color: root.mix(Theme.hairline, root.color)
        }
    }

    contentItem: Row {
        spacing: Theme.largeSpacing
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
                color: root.mix(Theme.textIdle, root.color)
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.thinSpacing

            RoundedText {
                text: root.title
                color: Theme.text
                font.pixelSize: Theme.headingSize
                font.weight: Font.Black
                font.letterSpacing: 1
                font.capitalization: Font.AllUppercase
            }

            RoundedText {
                text: root.tagline
                color: Theme.textSecondary
                font.pixelSize: Theme.smallSize
                font.weight: Font.DemiBold
            }
        }
    }
}
