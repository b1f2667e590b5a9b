import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: scene
    width: 700
    height: 700

    SetupRig { id: rig }

    Loader {
        id: loader
        width: 640
        active: false
        sourceComponent: BridgePanel { model: rig.model; clock: rig.clock }
    }

    TestCase {
        name: "BridgePanel"
        when: windowShown

        property var panel: loader.item

        function init() {
            rig.launch()
        }

        function cleanup() {
            loader.active = false
        }

        function show() {
            loader.active = true
            verify(panel)
            return panel
        }

        function find(name) {
            const item = findChild(panel, name)
            verify(item, name)
            return item
        }

        function click(item) {
            waitForItemPolished(item.parent)
            waitForItemPolished(panel)
            mouseClick(item)
        }

        // The listed Bridges, in order, wherever the panel nests them.
        function rows() {
            const found = []
            const visit = (item) => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === "bridgeRow")
                        found.push(child)
                    else
                        visit(child)
                }
            }
            visit(panel)
            return found
        }

        function test_comingOnScreenSearchesAndListsWhatDiscoveryFinds() {
            show()
            compare(panel.shown, SetupRules.BridgeState.Discovery)
            verify(rig.browsing(), "the panel's first showing searches")
            compare(find("searchAgain").text, "Searching…")
            compare(find("searchAgain").enabled, false)
            verify(find("router").visible && find("router").animating)
            rig.findBridge("Hue Bridge - 3A1F", "192.168.1.20", "001788fffe3a1f00")
            compare(rows().length, 1)
            compare(rows()[0].title, "Hue Bridge - 3A1F")
            compare(rows()[0].subtitle, "192.168.1.20")
            compare(find("router").visible, false)
            rig.run(10.5)
            compare(find("searchAgain").text, "Search again")
            compare(find("messageLine").text, "Choose a Bridge to pair.")

            // With a Bridge already listed, showing the panel again does not search.
            loader.active = false
            const searches = rig.browseCount
            show()
            compare(rig.browseCount, searches)
        }

        function test_aFailedBrowseSaysSoInsteadOfLookingLikeAnEmptyNetwork() {
            show()
            rig.failDiscovery()
            verify(find("messageLine").visible)
            compare(find("messageLine").text,
                    "Discovery unavailable. Start the Avahi service, or enter the Bridge address.")
            // The controller's own Bridge message comes first.
            rig.model.hueMessage = "No button press. Try again."
            compare(find("messageLine").text, "No button press. Try again.")
        }

        function test_theTypedAddressRow() {
            show()
            compare(find("address").visible, false)
            click(find("typeAddress"))
            verify(panel.manual)
            compare(find("typeAddress").visible, false)
            verify(find("searchAgain").visible)
            const field = find("address")
            verify(field.visible)
            compare(find("pair").enabled, false, "nothing typed")
            field.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(rig.model.pairingHost, "  ", "the field writes the controller's address as typed")
            verify(find("pair").enabled, "spaces are not empty")
        }

        function test_pairingATypedAddressHandsItOverAsTyped() {
            show()
            click(find("typeAddress"))
            find("address").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(find("messageLine").text, "Enter the Bridge's IP address, such as 192.168.1.20.")
            verify(panel.manual, "the entry stays open through a failed attempt")
        }

        function test_theReconnectCanBeStopped() {
            rig.launch(3, true)
            rig.model.hueMessage = "Saved Bridge unavailable"
            show()
            compare(panel.shown, SetupRules.BridgeState.Reconnecting)
            verify(rig.browsing(), "discovery searches alongside the reconnect")
            click(find("cancelReconnect"))
            verify(!rig.model.reconnectingHue)
            verify(!rig.model.hueBusy)
            compare(rig.model.hueMessage, "")
            compare(panel.shown, SetupRules.BridgeState.Discovery)
        }

        function test_theConnectedBridgeCountsTheRealInventory() {
            rig.launch(3)
            rig.run(0.1)
            show()
            compare(panel.shown, SetupRules.BridgeState.Connected)
            compare(find("connectedTitle").detail, "127.0.0.1")
            compare(find("lampCount").text, "5")
            compare(find("areaCount").text, "1")
            verify(find("unplug").enabled)
            verify(!rig.browsing(), "a connected Bridge needs no search")
        }

        function test_unplugIsDisabledOutsideIdle() {
            rig.launch(3)
            rig.run(0.1)
            rig.model.trainer.scan()
            rig.bluetoothOn()
            rig.advertise("F1:22:33:44:55:66", "KICKR", -50)
            rig.model.trainer.connect("F1:22:33:44:55:66")
            rig.run(1)
            rig.pedal(150)
            show()
            verify(find("unplug").enabled)
            rig.model.start()
            verify(rig.model.phase !== Phase.Idle)
            verify(rig.model.hueConnected)
            compare(find("unplug").enabled, false)
        }

        function test_theDemoBridge() {
            rig.model.setDemo(true)
            show()
            compare(panel.shown, SetupRules.BridgeState.Demo)
            verify(!rig.browsing(), "no search in the demo")
            click(find("leaveDemo"))
            verify(!rig.model.demo)
        }
    }
}
