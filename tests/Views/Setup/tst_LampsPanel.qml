import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: scene
    width: 700
    height: 800

    SetupRig { id: rig }

    Loader {
        id: loader
        width: 640
        active: false
        sourceComponent: LampsPanel { model: rig.model }
    }

    TestCase {
        name: "LampsPanel"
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

        function tiles(gridName) {
            const grid = find(gridName)
            const found = []
            for (let i = 0; i < grid.children.length; ++i) {
                if (grid.children[i].name !== undefined)
                    found.push(grid.children[i])
            }
            return found
        }

        function connectedBridge() {
            rig.launch(3)
            rig.run(0.1)
            verify(rig.model.hueConnected)
            return show()
        }

        function test_withoutABridgeItAsksForTheBridgeFirst() {
            show()
            panel.creating = true
            compare(panel.shown, SetupRules.LampsState.BridgeFirst, "even while creating")
            click(find("goToBridge"))
            compare(rig.model.setupFocus, SetupItem.Bridge)
        }

        function test_theDemoListsItsAreaWithoutTheBridgeButtons() {
            rig.model.setDemo(true)
            show()
            compare(panel.shown, SetupRules.LampsState.Chooser)
            compare(find("fromRoom").visible, false)
            compare(find("refresh").visible, false)
            const lamps = tiles("lampGrid")
            verify(lamps.length > 0)
            compare(find("lampGrid").columns, Math.min(lamps.length, 4))
            compare(find("selectedCount").text, rig.model.selectedLights.length + " selected")
            verify(lamps.every(tile => tile.selected), "the demo selects every lamp of its area")
            verify(find("clear").enabled)
            compare(find("areaPicker").displayText, find("areaPicker").currentText)
            verify(find("areaPicker").currentIndex >= 0)
        }

        function test_fromARoomOpensThePickerWithCancel() {
            connectedBridge()
            compare(panel.shown, SetupRules.LampsState.Chooser)
            verify(find("fromRoom").visible && find("fromRoom").enabled)
            click(find("fromRoom"))
            compare(panel.shown, SetupRules.LampsState.RoomPicker)
            verify(find("cancelRoom").visible)
            const rooms = tiles("roomGrid")
            verify(rooms.length > 0)
            compare(find("useRoom").enabled, false, "no room chosen yet")
            click(rooms[0])
            compare(panel.roomChoice, rig.model.realInventory ? panel.roomChoice : "")
            verify(panel.roomChoice !== "")
            verify(rooms[0].chosen)
            verify(find("useRoom").enabled)
            click(find("cancelRoom"))
            compare(panel.shown, SetupRules.LampsState.Chooser)
            // The choice survives a cancel, and "From a room" starts afresh.
            verify(panel.roomChoice !== "")
            click(find("fromRoom"))
            compare(panel.roomChoice, "")
        }

        function test_whileBusyTheSpinnerSitsInsideUseThisRoom() {
            connectedBridge()
            click(find("fromRoom"))
            click(tiles("roomGrid")[0])
            const use = find("useRoom")
            const cancel = find("cancelRoom")
            const spinner = find("useRoomSpinner")
            const idleWidth = use.width
            click(use)
            verify(rig.model.hueBusy, "the creation runs")
            verify(spinner.visible)
            waitForItemPolished(use.parent)
            const button = use.mapToItem(panel, 0, 0, use.width, use.height)
            const spun = spinner.mapToItem(panel, 0, 0, spinner.width, spinner.height)
            const other = cancel.mapToItem(panel, 0, 0, cancel.width, cancel.height)
            verify(spun.x >= button.x && spun.y >= button.y && spun.x + spun.width <= button.x + button.width
                   && spun.y + spun.height <= button.y + button.height,
                   "the spinner " + JSON.stringify(spun) + " lies within the button " + JSON.stringify(button))
            verify(spun.x + spun.width <= other.x || spun.x >= other.x + other.width,
                   "clear of Cancel " + JSON.stringify(other))
            const label = use.contentItem.mapToItem(panel, 0, 0, use.contentItem.width, use.contentItem.height)
            verify(spun.x + spun.width + 8 <= label.x + 0.5, "before the label " + JSON.stringify(label))
            verify(use.width > idleWidth, "the button makes room for it")
        }

        function test_selectAllAndClearGoThroughTheControllersToggle() {
            connectedBridge()
            click(find("clear"))
            compare(rig.model.selectedLights.length, 0)
            compare(find("clear").enabled, false)
            click(find("selectAll"))
            compare(rig.model.selectedLights.length, tiles("lampGrid").length)
        }

        function test_outsideIdleEveryChoiceIsDisabled() {
            rig.model.setDemo(true)
            show()
            rig.model.start()
            verify(rig.model.phase !== Phase.Idle)
            compare(find("areaPicker").enabled, false)
            compare(find("selectAll").enabled, false)
            compare(find("clear").enabled, false)
            verify(tiles("lampGrid").every(tile => !tile.enabled))
            compare(find("busyArea").visible, false)
        }
    }
}
