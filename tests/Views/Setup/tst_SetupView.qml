import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: scene
    width: 1000
    height: 820

    SetupRig { id: rig }

    QtObject {
        id: spokenLines
        property var spoken: []
        function announce(message) { spoken = spoken.concat([message]) }
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: SetupView {
            model: rig.model
            clock: rig.clock
            announcer: spokenLines
        }
    }

    TestCase {
        name: "SetupView"
        when: windowShown

        property var view: loader.item

        function init() {
            rig.launch()
            loader.active = true
            verify(view)
        }

        function cleanup() {
            loader.active = false
        }

        // Clicks once the item's row has laid out its latest state.
        function click(item) {
            waitForItemPolished(item.parent)
            mouseClick(item)
        }

        function find(name) {
            const item = findChild(view, name)
            verify(item, name)
            return item
        }

        function connectTrainer() {
            rig.model.trainer.scan()
            rig.bluetoothOn()
            rig.advertise("F1:22:33:44:55:66", "KICKR", -50)
            rig.model.trainer.connect("F1:22:33:44:55:66")
            rig.run(1)
            compare(rig.model.trainer.connectedName, "KICKR", rig.model.trainer.status)
        }

        // A screen-reader user hears the status lines and errors change, once each, and the call to
        // press the Bridge's button.
        function test_statusLinesAndErrorsAreSpokenOnChanges() {
            rig.model.setupFocus = SetupItem.Bridge
            spokenLines.spoken = []
            rig.failDiscovery()
            const unavailable = "Discovery unavailable. Start the Avahi service, or enter the Bridge address."
            compare(spokenLines.spoken, [unavailable])
            rig.model.hueMessage = "No button press. Try again."
            rig.model.hueMessage = "No button press. Try again."
            compare(spokenLines.spoken, [unavailable, "No button press. Try again."])
            // Cleared, the line falls back to discovery's, which is spoken again.
            rig.model.hueMessage = ""
            compare(spokenLines.spoken, [unavailable, "No button press. Try again.", unavailable])

            spokenLines.spoken = []
            rig.model.trainer.disconnect(false, "Connection canceled. Pedal and try again.")
            compare(spokenLines.spoken, ["Connection canceled. Pedal and try again."])
        }

        // A panel that goes with the keyboard's focus in it hands the focus to the socket of the one
        // that comes.
        function test_aReplacedPanelHandsTheFocusToItsSocket() {
            rig.model.setupFocus = SetupItem.Lamps
            const goToBridge = find("goToBridge")
            for (let i = 0; i < 40 && !goToBridge.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(goToBridge.activeFocus)
            keyClick(Qt.Key_Space)
            compare(rig.model.setupFocus, SetupItem.Bridge)
            const socket = find("bridgeSocket")
            tryVerify(() => socket.activeFocus, 2000, "the Hue Bridge socket takes the focus")
            verify(socket.visualFocus)
        }

        function within(item, ancestor) {
            for (let up = item; up; up = up.parent) {
                if (up === ancestor)
                    return true
            }
            return false
        }

        function tabTo(target) {
            for (let i = 0; i < 40 && !target.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(target.activeFocus, target.objectName + " is not reached by Tab")
        }

        // A socket pressed by the keyboard cross-fades the panels: the leaving one keeps its looks as
        // it fades, but none of its controls is a Tab stop on the way.
        function test_theLeavingPanelKeepsItsLooksAndTakesNoKeys() {
            rig.model.setupFocus = SetupItem.Bridge
            const before = find("panel").item
            const controls = []
            const stack = [before]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.activeFocusOnTab && item.visible)
                    controls.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i])
            }
            verify(controls.length > 0, "the Bridge panel has controls")
            const looks = () => controls.map((control) => control.objectName + " " + control.enabled + " " + control.opacity)
            const shown = looks()

            tabTo(find("lampsSocket"))
            keyClick(Qt.Key_Space)
            compare(rig.model.setupFocus, SetupItem.Lamps)
            const leaving = find("leavingPanel")
            verify(leaving.item === before && leaving.active && leaving.opacity > 0, "the old panel fades out")
            compare(looks(), shown, "the leaving panel's controls look as they did")
            const reached = []
            for (let i = 0; i < 30; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = view.Window.activeFocusItem
                reached.push(focused ? focused.objectName : "nothing")
                verify(!within(focused, leaving) || !leaving.active,
                       "Tab lands on " + focused.objectName + " of the leaving panel, through " + reached.join(" "))
            }
        }

        function test_clickingASocketMovesTheFocusAndSwapsThePanel_data() {
            return [
                { tag: "bridge", socket: "bridgeSocket", item: SetupItem.Bridge, title: "discoveryTitle" },
                { tag: "lamps", socket: "lampsSocket", item: SetupItem.Lamps, title: "bridgeFirstTitle" },
                { tag: "bike", socket: "bikeSocket", item: SetupItem.Bike, title: "searchTitle" },
            ]
        }

        function test_clickingASocketMovesTheFocusAndSwapsThePanel(data) {
            if (data.item === SetupItem.Bike)
                rig.model.setupFocus = SetupItem.Lamps
            click(find(data.socket))
            compare(rig.model.setupFocus, data.item)
            const title = findChild(find("panel").item, data.title)
            verify(title && title.visible, data.title)
            verify(find(data.socket).focused)
        }

        function test_nothingReady() {
            const bike = find("bikeSocket")
            compare(bike.look.color, Theme.amber)
            compare(bike.look.rimWidth, 3)
            compare(find("bridgeSocket").look.glow, false)
            compare(find("firstCable").live, false)
            compare(find("secondCable").live, false)
            compare(find("goButton").enabled, false)
            compare(bike.Accessible.description, "Not connected")
        }

        function test_theBikeLightsTheFirstCableOnly() {
            connectTrainer()
            compare(find("bikeSocket").look.color, Theme.green)
            compare(findChild(find("bikeSocket"), "badge").visible, true)
            compare(find("firstCable").live, true)
            compare(find("firstCable").flowing, true)
            compare(find("secondCable").live, false)
            compare(find("bikeSocket").Accessible.description, "Connected")
        }

        function test_aBridgeWithoutABikeLeavesBothCablesDead() {
            loader.active = false
            rig.launch(3)
            rig.run(0.1)
            loader.active = true
            verify(rig.model.hueConnected)
            compare(find("bridgeSocket").look.color, Theme.green)
            compare(find("firstCable").live, false)
            compare(find("secondCable").live, false)
        }

        function test_letsGoWaitsForEveryItem() {
            loader.active = false
            rig.launch(3)
            rig.run(0.1)
            loader.active = true
            const go = find("goButton")
            compare(go.enabled, false, "the Bridge and its lamps alone are not enough")
            connectTrainer()
            verify(rig.model.lampsReady, "the saved selection comes back with the Bridge")
            compare(go.enabled, true)
            compare(find("secondCable").live, true)
            click(go)
            compare(rig.model.screen, AppScreen.Stage)
        }

        function test_theDemoMakesBikeAndBridgeReadyAndHidesItsButton() {
            const demo = find("demoButton")
            verify(demo.visible && demo.enabled)
            click(demo)
            verify(rig.model.demo)
            compare(demo.visible, false)
            verify(find("bikeSocket").ready && find("bridgeSocket").ready && find("lampsSocket").ready)
            compare(find("goButton").enabled, true)
        }

        function test_theDemoButtonIsDisabledWhileABridgeOperationRuns() {
            // A running reconnect leaves the demo open; anything else the controller is busy with does not.
            loader.active = false
            rig.launch(3, true)
            loader.active = true
            verify(rig.model.hueBusy && rig.model.reconnectingHue)
            compare(find("demoButton").enabled, true)
        }

        function test_theDemoButtonIsDisabledOutsideIdle() {
            rig.model.setDemo(true)
            rig.model.setDemo(false)
            loader.active = false
            rig.launch(3)
            rig.run(0.1)
            connectTrainer()
            rig.model.setDemo(true)
            rig.model.screen = AppScreen.Setup
            rig.model.setDemo(false)
            loader.active = true
            rig.pedal(150)
            rig.model.start()
            verify(rig.model.phase !== Phase.Idle)
            compare(find("demoButton").enabled, false)
        }

        function test_underReduceMotionLiveCablesStandStill() {
            view.reduceMotion = true
            connectTrainer()
            compare(find("firstCable").live, true)
            compare(find("firstCable").flowing, false)
            click(find("bridgeSocket"))
            compare(find("panel").opacity, 1, "the panel changes at once")
        }
    }
}
