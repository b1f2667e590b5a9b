// The Bridge panel in each of its states, each on a controller of its own; the pairing is a real one
// against a fake Bridge on loopback, 30 s into its 90.
import QtQuick
import Glowmill
import GlowmillTest

Item {
    id: root
    width: 1490
    height: 1400

    Rectangle { anchors.fill: parent; color: Theme.night }

    component Card: Rectangle {
        id: card
        property string caption
        default property alias content: holder.data
        width: 470
        height: 440
        radius: 28
        color: Qt.rgba(1, 1, 1, 0.05)
        border.color: Qt.rgba(1, 1, 1, 0.08)
        Text { x: 14; y: 10; text: card.caption; color: "#888"; font.pixelSize: 11 }
        Item { id: holder; x: 24; y: 34; width: parent.width - 48; height: parent.height - 44 }
    }

    SetupRig {
        id: demo
        Component.onCompleted: model.setDemo(true)
    }
    SetupRig {
        id: reconnecting
        Component.onCompleted: launch(3, true)
    }
    SetupRig {
        id: connected
        Component.onCompleted: {
            launch(3)
            run(0.1)
        }
    }
    SetupRig { id: searching }
    SetupRig { id: found }
    SetupRig { id: failed }
    SetupRig {
        id: pairing
        Component.onCompleted: {
            launchWithBridgeToPair()
            model.pair("127.0.0.1", "Hue Bridge - 23BF", "001788fffe23bfc2")
            run(30)
        }
    }

    Grid {
        x: 20
        y: 20
        columns: 3
        spacing: 20

        Card { caption: "demo"; BridgePanel { model: demo.model } }
        Card { caption: "reconnecting"; BridgePanel { model: reconnecting.model } }
        Card { caption: "connected"; BridgePanel { model: connected.model } }
        Card { caption: "discovery, searching"; BridgePanel { model: searching.model } }
        Card {
            caption: "discovery, found, typed address open"
            BridgePanel {
                model: found.model
                manual: true
                Component.onCompleted: {
                    found.findBridge("Hue Bridge - 3A1F", "192.168.1.20", "001788fffe3a1f00")
                    found.findBridge("Hue Bridge - 77C0", "192.168.1.31", "001788fffe77c000")
                    found.run(10.5)
                    found.model.pairingHost = "192.168.1.2"
                }
            }
        }
        Card {
            caption: "discovery, browse failed"
            BridgePanel {
                model: failed.model
                Component.onCompleted: failed.failDiscovery()
            }
        }
        Card { caption: "pairing, 30 s in"; BridgePanel { model: pairing.model; clock: pairing.clock } }
    }
}
