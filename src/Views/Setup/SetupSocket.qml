// One socket of the setup screen: a disc with the item's symbol, its readiness badge and its title.
import QtQuick
import QtQuick.Templates as T
import Glowmill

T.Button {
    id: root

    property string symbol
    property string title
    property bool ready: false
    property bool focused: false
    // Changes that arrive while this holds move along the focus spring (a socket click); others,
    // such as the controller's readiness, land at once.
    property bool springing: false

    readonly property var look: SetupRules.socketStyle(root.ready, root.focused)

    component Spring: StageSpring {
        response: SetupRules.focusResponse
    }
    component ColorSpring: ColorAnimation {
        duration: StageMotion.springLength(SetupRules.focusResponse)
        easing: StageMotion.spring
    }

    padding: 0
    implicitWidth: Math.max(disc.width, caption.implicitWidth)
    implicitHeight: disc.height + 10 + caption.implicitHeight
    Accessible.name: root.title
    Accessible.description: root.ready ? "Connected" : "Not connected"
    Accessible.onPressAction: root.clicked()

    contentItem: Item {
        Item {
            id: disc
            objectName: "disc"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 104
            height: 104

            SoftShadow {
                id: glow
                anchors.fill: parent
                anchors.margins: -glow.spread
                radius: 16
                cornerRadius: disc.width / 2
                // The disc's own fill is see-through: a glow under it would flood the symbol's ground.
                hollow: true
                color: root.look.color
                opacity: root.look.glow ? 0.5 : 0
                visible: opacity > 0
                Behavior on color { enabled: root.springing; ColorSpring {} }
                Behavior on opacity { enabled: root.springing; Spring {} }
            }

            Rectangle {
                objectName: "rim"
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(root.look.color.r, root.look.color.g, root.look.color.b,
                               root.look.color.a * root.look.fillOpacity)
                border.width: root.look.rimWidth
                border.color: root.look.color
                Behavior on color { enabled: root.springing; ColorSpring {} }
                Behavior on border.width { enabled: root.springing; Spring {} }
                Behavior on border.color { enabled: root.springing; ColorSpring {} }
            }

            SymbolImage {
                objectName: "symbol"
                anchors.centerIn: parent
                name: root.symbol
                size: 38
                color: root.look.symbolColor
                Behavior on color { enabled: root.springing; ColorSpring {} }
            }

            SymbolImage {
                objectName: "badge"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.rightMargin: -4
                anchors.topMargin: -4
                name: "checkmark.circle.fill"
                size: 28
                color: Theme.green
                // Grows from, and shrinks to, nearly nothing about its centre.
                scale: root.look.badge ? 1 : 0.01
                visible: root.look.badge || badgeSpring.running
                Behavior on scale { enabled: root.springing; Spring { id: badgeSpring } }
                // The check shows black through the circle.
                Rectangle {
                    z: -1
                    anchors.centerIn: parent
                    width: parent.size * 0.6
                    height: width
                    radius: width / 2
                    color: Theme.textOnAccent
                }
            }
        }

        RoundedText {
            id: caption
            objectName: "caption"
            anchors.top: disc.bottom
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title.toUpperCase()
            color: Theme.light(root.look.titleOpacity)
            Behavior on color { enabled: root.springing; ColorSpring {} }
            font.pixelSize: Theme.bodySize
            font.weight: Font.Black
            font.letterSpacing: 1.5
        }
    }
}
