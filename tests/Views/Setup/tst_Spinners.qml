// The setup panels' busy indicators draw in white on the dark panels, whatever palette the window
// around them has: the bike's connecting one, the Bridge's reconnecting one and a found row's.
import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: scene
    width: 700
    height: 800

    SetupRig { id: rig }

    // The dark room the panels stand on: a grab shows what is drawn over it.
    Rectangle {
        anchors.fill: parent
        color: Theme.night
    }

    Component {
        id: bikePanel
        BikePanel { width: 640; model: rig.model }
    }
    Component {
        id: bridgePanel
        BridgePanel { width: 640; model: rig.model; clock: rig.clock }
    }
    Component {
        id: foundRow
        FoundRow { width: 400; symbol: "wifi.router.fill"; title: "Hue Bridge"; subtitle: "192.168.1.20"; actionText: "Pair" }
    }

    TestCase {
        name: "Spinners"
        when: windowShown

        property Item panel

        function show(component, properties) {
            panel = createTemporaryObject(component, scene, properties || {})
            verify(panel)
            return panel
        }

        function find(name) {
            const item = findChild(panel, name)
            verify(item, name)
            return item
        }

        function click(item) {
            waitForItemPolished(panel)
            mouseClick(item)
        }

        // How white the whitest pixel in the indicator's place is: the least of its red, green and blue
        // (0...1), so a coloured or black indicator counts as dark. The whole scene is grabbed, so that
        // what the indicator draws over is in the picture as the player sees it.
        function whitest(spinner) {
            const image = grabImage(scene)
            const corner = spinner.mapToItem(scene, 0, 0)
            let best = 0
            for (let y = Math.max(0, Math.floor(corner.y)); y < Math.min(image.height, corner.y + spinner.height); ++y) {
                for (let x = Math.max(0, Math.floor(corner.x)); x < Math.min(image.width, corner.x + spinner.width); ++x) {
                    const colour = image.pixel(x, y)
                    best = Math.max(best, Math.min(colour.r, colour.g, colour.b))
                }
            }
            return best
        }

        function drawsWhite(spinner) {
            verify(spinner.visible && spinner.running, spinner.objectName + " runs")
            // Past its fade-in, the dots are drawn at full strength.
            tryVerify(() => whitest(spinner) > 0.9, 3000, spinner.objectName + " draws in white")
        }

        function test_bikeConnecting() {
            rig.launch()
            show(bikePanel)
            rig.bluetoothOn()
            rig.advertise("F1:22:33:44:55:66", "KICKR", -50)
            click(find("foundTrainers").itemAt(0))
            compare(panel.shown, SetupRules.BikeState.Connecting)
            drawsWhite(find("connectingSpinner"))
        }

        function test_bridgeReconnecting() {
            rig.launch(3, true)
            show(bridgePanel)
            compare(panel.shown, SetupRules.BridgeState.Reconnecting)
            drawsWhite(find("reconnectingSpinner"))
        }

        function test_aBusyFoundRow() {
            show(foundRow, { busy: true })
            drawsWhite(find("rowSpinner"))
        }
    }
}
