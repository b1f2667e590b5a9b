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
    // Speaks the status lines' and errors' changes (an object with announce(text)); none speaks nothing.
    property QtObject announcer

    // What a screen-reader user must hear without looking: the bike's and the Bridge's status lines
    // and errors, and the pairing's call to press the button. Each only on a change, as on the stage.
    readonly property string bikeLine: root.model.trainer.status
    readonly property string bridgeLine: SetupRules.discoveryLine(root.model.hueMessage, root.model.discovery.message)
    readonly property string pairingLine: root.model.hasPairing
                                          ? "Press the button on top of " + root.model.pairingName + "." : ""
    onBikeLineChanged: root.announce(root.bikeLine)
    onBridgeLineChanged: root.announce(root.bridgeLine)
    onPairingLineChanged: root.announce(root.pairingLine)

    function announce(message) {
        if (message !== "" && root.announcer)
            root.announcer.announce(message)
    }

    // A socket click moves the focus along the spring: the sockets' looks follow it and the old panel
    // fades out as the new one fades in. Under reduce motion, or when the focus stays, it changes at once.
    property bool springing: false

    function panelFor(item: int): Component {
        return item === SetupItem.Bridge ? bridgePanel : item === SetupItem.Lamps ? lampsPanel : bikePanel
    }

    // A panel replaced while a control in it had the keyboard's focus (the setup moved on, or "Go to
    // the bridge") hands the focus to the socket of the panel that came.
    FocusHandoff {
        id: handoff
        area: frame
        next: () => root.model.setupFocus === SetupItem.Bridge ? bridge
                    : root.model.setupFocus === SetupItem.Lamps ? lamps : bike
    }

    function focusSocket(item) {
        if (root.reduceMotion || item === root.model.setupFocus) {
            root.model.setupFocus = item
            return
        }
        const leaving = panels.current
        const coming = leaving === firstPanel ? secondPanel : firstPanel
        fadeIn.stop()
        fadeOut.stop()
        // The leaving panel keeps what it shows; the coming one follows the focus from now on.
        leaving.shows = leaving.shows
        root.springing = true
        root.model.setupFocus = item
        root.springing = false
        coming.shows = Qt.binding(() => root.model.setupFocus)
        coming.opacity = 0
        coming.active = true
        panels.current = coming
        fadeOut.target = leaving
        fadeIn.target = coming
        fadeOut.start()
        fadeIn.start()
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
            Accessible.role: Accessible.Heading
            Accessible.name: text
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
                    springing: root.springing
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
                    springing: root.springing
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
                    springing: root.springing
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

                // The contents stay within the rounded shape: clipped to the largest rectangle whose
                // corners lie inside the frame's corner arcs (a rounded clip would need shaders, which
                // the software renderer lacks).
                readonly property real inset: Math.ceil(frame.radius * (1 - Math.SQRT1_2))

                Flickable {
                    id: scroller
                    anchors.fill: parent
                    anchors.margins: frame.inset
                    clip: true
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
                        // At least the frame's height, so that a short panel sits in its middle; the
                        // panel keeps 24 points from the frame's edge all round.
                        readonly property real padding: 24 - frame.inset
                        height: Math.max(scroller.height, panels.current.implicitHeight + 2 * padding)

                        // Two slots, so that a socket click can fade the old panel out while the new one
                        // fades in; the leaving one lies under its gate, which takes its input, and is
                        // gone once it has faded.
                        Item {
                            id: panels
                            anchors.fill: parent
                            property Loader current: firstPanel

                            Loader {
                                id: firstPanel
                                property int shows: root.model.setupFocus
                                readonly property bool leaving: panels.current !== firstPanel
                                objectName: firstPanel.leaving ? "leavingPanel" : "panel"
                                x: content.padding
                                width: parent.width - 2 * content.padding
                                y: Math.max(content.padding, (parent.height - implicitHeight) / 2)
                                z: firstPanel.leaving ? 0 : 1
                                // A slot is only a holder: a screen reader reads the panel inside it.
                                Accessible.ignored: true
                                sourceComponent: root.panelFor(firstPanel.shows)
                                onLoaded: handoff.check()
                            }
                            Loader {
                                id: secondPanel
                                property int shows: root.model.setupFocus
                                readonly property bool leaving: panels.current !== secondPanel
                                objectName: secondPanel.leaving ? "leavingPanel" : "panel"
                                x: content.padding
                                width: parent.width - 2 * content.padding
                                y: Math.max(content.padding, (parent.height - implicitHeight) / 2)
                                z: secondPanel.leaving ? 0 : 1
                                // A slot is only a holder: a screen reader reads the panel inside it.
                                Accessible.ignored: true
                                active: false
                                sourceComponent: root.panelFor(secondPanel.shows)
                                onLoaded: handoff.check()
                            }
                            LeavingGate {
                                over: firstPanel
                                leaving: firstPanel.leaving && firstPanel.active
                                x: firstPanel.x
                                y: firstPanel.y
                                width: firstPanel.width
                                height: firstPanel.height
                                z: 0.5
                            }
                            LeavingGate {
                                over: secondPanel
                                leaving: secondPanel.leaving && secondPanel.active
                                x: secondPanel.x
                                y: secondPanel.y
                                width: secondPanel.width
                                height: secondPanel.height
                                z: 0.5
                            }
                        }
                    }
                }

                StageSpring {
                    id: fadeIn
                    property: "opacity"
                    response: SetupRules.focusResponse
                    from: 0
                    to: 1
                }
                StageSpring {
                    id: fadeOut
                    property: "opacity"
                    response: SetupRules.focusResponse
                    // From wherever a click before left it.
                    to: 0
                    onFinished: {
                        const gone = fadeOut.target as Loader
                        if (gone && gone !== panels.current)
                            gone.active = false
                    }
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
