// The Hue Bridge's setup panel: the demo Bridge, the automatic reconnect, the connected Bridge, the
// pairing countdown, or discovery with the found Bridges and the typed address.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glowmill

Column {
    id: root

    required property AppModel model
    property bool reduceMotion: false
    property ViewClock clock
    // The typed-address entry is open; it starts closed each time the panel is made.
    property bool manual: false

    readonly property var discovery: root.model.discovery
    readonly property int shown: SetupRules.bridgeState(root.model.demo, root.model.reconnectingHue,
                                                   root.model.hueConnected, root.model.hasPairing)

    // The address goes to the controller as typed, with no name and no Bridge ID (empty texts):
    // checking it is the Bridge client's business.
    function pairTyped() {
        root.model.pair(root.model.pairingHost, "", "")
    }

    width: parent ? parent.width : implicitWidth
    spacing: Theme.sectionSpacing

    Component.onCompleted: {
        if (!root.model.hueConnected && !root.model.demo && !root.model.hasPairing && !root.discovery.searching
                && root.discovery.bridges.length === 0)
            root.discovery.search()
    }

    // --- demo
    PanelState {
        current: root.shown === SetupRules.BridgeState.Demo

        PanelTitle {
            text: "Demo bridge"
            detail: "Leave the demo to use your real Bridge."
        }
        ChunkyButtonStyle {
            objectName: "leaveDemo"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Leave demo"
            color: Theme.text
            size: 14
            onClicked: root.model.setDemo(false)
        }
    }

    // --- reconnecting
    PanelState {
        current: root.shown === SetupRules.BridgeState.Reconnecting

        PanelTitle {
            objectName: "reconnectingTitle"
            text: "Reconnecting to Hue"
            detail: "Looking for your saved Bridge."
        }
        BusyIndicator {
            palette.dark: Theme.text
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
        }
        ChunkyButtonStyle {
            objectName: "cancelReconnect"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel"
            color: Theme.text
            size: 14
            ToolTip.visible: hovered
            ToolTip.text: "Stop the automatic connection so you can select a Bridge"
            onClicked: {
                root.model.cancelHueReconnect()
                root.model.hueMessage = ""
            }
        }
        Hint {
            text: "You can try the demo while your Bridge is unavailable."
        }
    }

    // --- connected
    PanelState {
        current: root.shown === SetupRules.BridgeState.Connected

        PanelTitle {
            objectName: "connectedTitle"
            text: "Hue Bridge"
            detail: root.model.bridgeHost
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.groupSpacing

            Repeater {
                model: [
                    { objectName: "lampCount", caption: "Lamps", value: lampChoices.realLamps },
                    { objectName: "areaCount", caption: "Entertainment areas", value: lampChoices.realAreas },
                ]

                Column {
                    id: figure
                    required property var modelData
                    Accessible.role: Accessible.StaticText
                    Accessible.name: figure.modelData.value + " " + figure.modelData.caption

                    RoundedText {
                        objectName: figure.modelData.objectName
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: figure.modelData.value
                        color: Theme.text
                        font.pixelSize: 34
                        font.weight: Font.Black
                    }
                    RoundedText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: figure.modelData.caption.toUpperCase()
                        color: Theme.textSecondary
                        font.pixelSize: 10
                        font.weight: Font.Black
                        font.letterSpacing: 1
                    }
                }
            }
        }
        ChunkyButtonStyle {
            objectName: "unplug"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Unplug"
            symbol: "powerplug"
            color: Theme.text
            size: 14
            enabled: root.model.phase === Phase.Idle && !root.model.hasRecovery && !root.model.hueBusy
            onClicked: root.model.forgetHue()
        }
    }

    // --- pairing
    PanelState {
        current: root.shown === SetupRules.BridgeState.Pairing

        PanelTitle {
            objectName: "pairingTitle"
            text: "Press the button"
            detail: "The big round one on top of " + root.model.pairingName + "."
        }
        PairingRing {
            objectName: "ring"
            anchors.horizontalCenter: parent.horizontalCenter
            until: root.model.pairingUntil
            reduceMotion: root.reduceMotion
            clock: root.clock
            Accessible.role: Accessible.StaticText
            Accessible.name: shownSeconds === 1 ? "1 second left" : shownSeconds + " seconds left"
        }
        ChunkyButtonStyle {
            objectName: "cancelPairing"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel"
            color: Theme.text
            size: 13
            onClicked: root.model.cancelPairing()
        }
    }

    // --- discovery
    PanelState {
        current: root.shown === SetupRules.BridgeState.Discovery

        PanelTitle {
            objectName: "discoveryTitle"
            text: "Find your Hue Bridge"
            detail: "On the same local network as this computer."
        }
        SymbolImage {
            id: router
            objectName: "router"
            visible: foundBridges.count === 0
            anchors.horizontalCenter: parent.horizontalCenter
            height: 60
            name: "wifi.router"
            size: 40
            color: Theme.amber
            readonly property bool animating: root.discovery.searching && !root.reduceMotion
            SequentialAnimation on scale {
                running: router.animating
                loops: Animation.Infinite
                onRunningChanged: if (!running) router.scale = 1
                NumberAnimation { from: 1; to: 1.12; duration: 500; easing.type: Easing.InOutSine }
                NumberAnimation { from: 1.12; to: 1; duration: 500; easing.type: Easing.InOutSine }
            }
        }
        Column {
            visible: foundBridges.count > 0
            width: parent.width
            spacing: Theme.smallSpacing

            Repeater {
                id: foundBridges
                model: root.discovery.bridges

                FoundRow {
                    required property var modelData
                    objectName: "bridgeRow"
                    symbol: "wifi.router.fill"
                    title: modelData.name
                    subtitle: modelData.host
                    actionText: "Pair"
                    enabled: !root.model.hueBusy
                    onPerform: root.model.pair(modelData.host, modelData.name, modelData.id)
                }
            }
        }
        Row {
            visible: root.manual
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.smallSpacing

            TextField {
                id: address
                objectName: "address"
                width: 220
                text: root.model.pairingHost
                placeholderText: "192.168.1.20"
                color: Theme.text
                placeholderTextColor: Theme.textPlaceholder
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
                font.family: Theme.roundedFamily
                font.pixelSize: Theme.headingSize
                font.weight: Font.Bold
                Accessible.name: "Bridge IP address"
                background: Rectangle {
                    radius: height / 2
                    color: Theme.hairline
                }
                onTextEdited: root.model.pairingHost = text
                onAccepted: root.pairTyped()
            }
            ChunkyButtonStyle {
                objectName: "pair"
                anchors.verticalCenter: address.verticalCenter
                text: "Pair"
                color: Theme.amber
                size: 14
                filled: true
                enabled: root.model.pairingHost !== "" && !root.model.hueBusy
                onClicked: root.pairTyped()
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.largeSpacing

            ChunkyButtonStyle {
                objectName: "searchAgain"
                text: root.discovery.searching ? "Searching…" : "Search again"
                symbol: "arrow.clockwise"
                color: Theme.text
                size: 13
                enabled: !root.discovery.searching
                onClicked: root.discovery.search()
            }
            ChunkyButtonStyle {
                objectName: "typeAddress"
                visible: !root.manual
                text: "Type its address"
                color: Theme.text
                size: 13
                onClicked: root.manual = true
            }
        }
        Hint {
            objectName: "messageLine"
            readonly property string message: SetupRules.discoveryLine(root.model.hueMessage, root.discovery.message)
            visible: message !== ""
            text: message
        }
    }

    LampChoices {
        id: lampChoices
        model: root.model
    }
}
