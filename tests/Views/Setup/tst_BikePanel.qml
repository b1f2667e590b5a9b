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
        sourceComponent: BikePanel { model: rig.model }
    }

    TestCase {
        name: "BikePanel"
        when: windowShown

        property var panel: loader.item
        readonly property string kickr: "F1:22:33:44:55:66"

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

        // Clicks once the panel's column has laid out its latest state.
        function click(item) {
            waitForItemPolished(item.parent)
            waitForItemPolished(panel)
            mouseClick(item)
        }

        function find(name) {
            const item = findChild(panel, name)
            verify(item, name)
            return item
        }

        function shownRows() {
            const rows = []
            for (let i = 0; i < find("foundTrainers").count; ++i)
                rows.push(find("foundTrainers").itemAt(i))
            return rows
        }

        function connectKickr(roadFeel) {
            show()
            rig.bluetoothOn()
            rig.advertise(kickr, "KICKR", -50, roadFeel === true)
            click(shownRows()[0])
            compare(panel.shown, SetupRules.BikeState.Connecting)
            rig.run(1)
            compare(rig.model.trainer.connectedName, "KICKR", rig.model.trainer.status)
        }

        function test_comingOnScreenStartsAScanOnlyWhenNothingIsUnderWay() {
            show()
            rig.bluetoothOn()
            verify(rig.model.trainer.scanning, "the panel's first showing scans")
            compare(find("searchAgain").text, "Searching…")
            compare(find("searchAgain").enabled, false)
            rig.run(20.5)
            verify(!rig.model.trainer.scanning)
            compare(find("searchAgain").text, "Search again")
            compare(find("statusLine").text, "Nothing yet. Pedal a bit, then search again.")

            // Shown anew, it scans again; a panel that stays up does not.
            loader.active = false
            show()
            verify(rig.model.trainer.scanning)
        }

        function test_foundTrainersShowTheFirstFourWithDistanceWords() {
            show()
            rig.bluetoothOn()
            const found = [["A1:00:00:00:00:01", "Near", -59], ["A1:00:00:00:00:02", "Edge", -60],
                           ["A1:00:00:00:00:03", "Far", -80], ["A1:00:00:00:00:04", "Weak", -90],
                           ["A1:00:00:00:00:05", "Weaker", -95], ["A1:00:00:00:00:06", "Loud", -40]]
            for (const [id, name, rssi] of found)
                rig.advertise(id, name, rssi)
            const rows = shownRows()
            compare(rows.length, 4)
            compare(rows.map(row => row.title), ["Loud", "Near", "Edge", "Far"])
            compare(rows.map(row => row.subtitle), ["Right next to you", "Right next to you", "Nearby", "Far away"])
            compare(find("radioWaves").visible, false)
        }

        function test_theRadioSymbolPulsesOnlyWhileScanningWithMotion() {
            show()
            rig.bluetoothOn()
            verify(find("radioWaves").visible)
            verify(find("radioWaves").animating)
            panel.reduceMotion = true
            verify(!find("radioWaves").animating)
            compare(find("radioWaves").opacity, 1)
        }

        function test_plugInConnectsAndShowsTheConnectedBike() {
            connectKickr()
            compare(panel.shown, SetupRules.BikeState.Connected)
            compare(find("connectedTitle").text, "KICKR")
            compare(find("connectedTitle").detail, "Firmware 4.2.1")
            compare(find("wattsValue").text, "–", "no reading yet")
            compare(find("powerHint").text, "Pedal to send some watts.")
            rig.pedal(187)
            compare(find("wattsValue").text, "187")
            compare(find("powerHint").text, "Power is flowing.")
            rig.run(3.5)
            compare(find("wattsValue").text, "–", "a reading more than 3 s old is stale")
        }

        function test_aTrainerWithoutRoadFeelShowsTheHintAndNoRattleButton() {
            connectKickr()
            verify(!rig.model.trainer.roadFeelAvailable)
            compare(find("rattleTest").visible, false)
            verify(find("rattleHint").visible)
            compare(find("rattleHint").text,
                    "This app does not support pedal rattle on this bike. The effect stays on screen and in the sound.")
        }

        function test_theRattleTestTitleFollowsTheRunningTest() {
            connectKickr(true)
            verify(rig.model.trainer.roadFeelAvailable)
            const rattle = find("rattleTest")
            verify(rattle.visible)
            compare(find("rattleHint").visible, false)
            compare(rattle.enabled, false, "road feel is off in the settings")
            rig.model.roadFeel = true
            verify(rattle.enabled)
            click(rattle)
            compare(rattle.text, "Rattling…")
            compare(rattle.enabled, false)
            rig.run(2.4)
            compare(rattle.text, "Rattling…")
            rig.run(0.2)
            compare(rattle.text, "Test the rattle")
            verify(rattle.enabled)
        }

        function test_unplugForgetsTheTrainerAndIsRefusedOutsideIdle() {
            connectKickr()
            const unplug = find("unplug")
            verify(unplug.enabled)
            click(unplug)
            rig.run(2)
            compare(panel.shown, SetupRules.BikeState.Searching)
            compare(find("searchTitle").text, "Wake up your bike")
            compare(find("statusLine").text, "Pedal to wake your bike")
            verify(!rig.model.trainer.scanning, "no scan starts by itself after unplugging")
            compare(find("forget").visible, false)
        }

        function test_unplugIsDisabledDuringASession() {
            rig.launch(3)
            rig.run(0.1)
            connectKickr()
            rig.pedal(150)
            verify(rig.model.canStart)
            rig.model.start()
            verify(rig.model.phase !== Phase.Idle)
            compare(find("unplug").enabled, false)
        }

        function test_cancelKeepsTheSavedTrainer() {
            connectKickr()
            rig.model.trainer.disconnect(false, "Gone")
            rig.run(2)
            compare(find("searchTitle").text, "Waiting for KICKR")
            verify(find("forget").visible)
            rig.model.trainer.connect(kickr)
            compare(panel.shown, SetupRules.BikeState.Connecting)
            click(find("cancelConnect"))
            rig.run(2)
            compare(panel.shown, SetupRules.BikeState.Searching)
            compare(find("searchTitle").text, "Waiting for KICKR")
            compare(find("statusLine").text, "Connection canceled. Pedal and try again.")
            click(find("forget"))
            rig.run(2)
            compare(find("searchTitle").text, "Wake up your bike")
        }

        function test_theDemoBike() {
            rig.model.setDemo(true)
            show()
            compare(panel.shown, SetupRules.BikeState.Demo)
            verify(!rig.model.trainer.scanning, "no scan in the demo")
            click(find("leaveDemo"))
            verify(!rig.model.demo)
        }
    }
}
