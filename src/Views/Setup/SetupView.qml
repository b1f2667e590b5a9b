// The plug-it-in screen: three sockets joined by live cables, the focused socket's panel, the footer.
import QtQuick
import QtQuick.Controls
import Glowmill

Item {
    id: root

    required property AppModel model
    property bool reduceMotion: false
    // The controller's clock, for the drawn cables and the pairing ring; the system's when none.
    property ViewClock clock


    // A panel replaced while a control in it had the keyboard's focus (the setup moved on, or "Go to
    // the bridge") hands the focus to the socket of the panel that came.
    FocusHandoff {
        id: handoff
        area: frame
        next: () => root.model.setupFocus === SetupItem.Bridge ? bridge
                    : root.model.setupFocus === SetupItem.Lamps ? lamps : bike
    }

    function focusSocket(item) {
        if (root.reduceMotion) {
            root.model.setupFocus = item
            return
        }
        panelFade.restart()
        root.model.setupFocus = item
    }

    Column {
        anchors.fill: parent

        RoundedText {
            objectName: "header"
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 26
            text: "PLUG IT IN"
            color: Theme.text
            font.pixelSize: 44
            font.weight: Font.Black
            font.letterSpacing: 4
        }

        Item {
            width: parent.width
            height: 30 + sockets.height

            Row {
                id: sockets
                objectName: "sockets"
                y: 30
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(620, parent.width - 64)

                readonly property real cableWidth: Math.max(0, (width - bike.width - bridge.width - lamps.width) / 2)

                SetupSocket {
                    id: bike
                    objectName: "bikeSocket"
                    symbol: "figure.indoor.cycle"
                    title: "Bike"
                    ready: root.model.bikeReady
                    focused: root.model.setupFocus === SetupItem.Bike
                    onClicked: root.focusSocket(SetupItem.Bike)
                }
                SetupCable {
                    objectName: "firstCable"
                    width: sockets.cableWidth
                    height: 30
                    y: 104 / 2 - height / 2
                    live: SetupRules.firstCableLive(root.model.bikeReady)
                    reduceMotion: root.reduceMotion
                    clock: root.clock
                    Accessible.ignored: true
                }
                SetupSocket {
                    id: bridge
                    objectName: "bridgeSocket"
                    symbol: "wifi.router.fill"
                    title: "Hue Bridge"
                    ready: root.model.bridgeReady
                    focused: root.model.setupFocus === SetupItem.Bridge
                    onClicked: root.focusSocket(SetupItem.Bridge)
                }
                SetupCable {
                    objectName: "secondCable"
                    width: sockets.cableWidth
                    height: 30
                    y: 104 / 2 - height / 2
                    live: SetupRules.secondCableLive(root.model.bikeReady, root.model.bridgeReady)
                    reduceMotion: root.reduceMotion
                    clock: root.clock
                    Accessible.ignored: true
                }
                SetupSocket {
                    id: lamps
                    objectName: "lampsSocket"
                    symbol: "lightbulb.fill"
                    title: "Lamps"
                    // Read with the readiness signal, so that the binding follows it.
                    ready: root.model.lampsReady
                    focused: root.model.setupFocus === SetupItem.Lamps
                    onClicked: root.focusSocket(SetupItem.Lamps)
                }
            }
        }

        Item {
            id: frameArea
            width: parent.width
            height: Math.max(0, root.height - y - footer.height)

            Rectangle {
                id: frame
                objectName: "panelFrame"
                x: Math.max(32, (parent.width - width) / 2)
                y: 26
                width: Math.min(720, parent.width - 64)
                height: Math.max(0, Math.min(520, parent.height - 26 - 16))
                radius: 28
                color: Theme.fillPanel
                border.color: Theme.hairline
                border.width: 1
                clip: true

                Flickable {
                    id: scroller
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: content.height
                    // Bounces only when there is something to scroll.
                    boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }

                    Item {
                        id: content
                        width: scroller.width
                        // At least the frame's height, so that a short panel sits in its middle.
                        height: Math.max(scroller.height, panelLoader.implicitHeight + 48)

                        Loader {
                            id: panelLoader
                            objectName: "panel"
                            x: 24
                            width: parent.width - 48
                            y: Math.max(24, (parent.height - implicitHeight) / 2)
                            sourceComponent: root.model.setupFocus === SetupItem.Bridge ? bridgePanel
                                           : root.model.setupFocus === SetupItem.Lamps ? lampsPanel : bikePanel
                            onLoaded: handoff.check()
                        }
                    }
                }

                NumberAnimation {
                    id: panelFade
                    target: panelLoader
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 300
                    easing.type: Easing.OutCubic
                }
            }
        }

        Item {
            id: footer
            width: parent.width
            height: Math.max(demoButton.implicitHeight, goButton.implicitHeight) + 26

            ChunkyButtonStyle {
                id: demoButton
                objectName: "demoButton"
                x: 36
                visible: !root.model.demo
                text: "Just try the demo"
                symbol: "play.fill"
                color: Theme.text
                size: 14
                enabled: root.model.canChangeDemo
                anchors.verticalCenter: goButton.verticalCenter
                ToolTip.visible: hovered
                ToolTip.text: "Try the game without equipment. Stops any automatic Bridge reconnect."
                onClicked: root.model.setDemo(true)
            }

            ChunkyButtonStyle {
                id: goButton
                objectName: "goButton"
                anchors.right: parent.right
                anchors.rightMargin: 36
                text: "Let's go"
                symbol: "arrow.right"
                color: Theme.amber
                size: 22
                filled: true
                enabled: root.model.allReady
                onClicked: root.model.screen = AppScreen.Stage
            }
        }
    }

    // The panel's Loader builds these anew as the focus moves, which a bound component refuses;
    // to qmllint, the ids in an unbound component are unqualified names.
    // qmllint disable unqualified
    Component {
        id: bikePanel
        BikePanel { model: root.model; reduceMotion: root.reduceMotion }
    }
    Component {
        id: bridgePanel
        BridgePanel { model: root.model; reduceMotion: root.reduceMotion; clock: root.clock }
    }
    Component {
        id: lampsPanel
        LampsPanel { model: root.model }
    }
    // qmllint enable unqualified
}
