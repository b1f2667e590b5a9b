// The stage against the real controller on virtual time: the rows each phase shows, each control
// reaching its operation, Return and Ctrl+Return, where the keyboard's focus goes, and what is spoken.
import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: top
    width: 900
    height: 820

    StageRig { id: rig }

    Component {
        id: stageComponent
        StageView {}
    }

    Component {
        id: rootComponent
        RootView {}
    }

    Component {
        id: returnTaker
        // A focused control that takes plain Return for itself.
        Item {
            property int taken: 0
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return && event.modifiers === Qt.NoModifier) {
                    event.accepted = true
                    taken++
                }
            }
        }
    }

    TestCase {
        id: test
        name: "StageView"
        when: windowShown

        property StageView stage

        function show(height) {
            stage = createTemporaryObject(stageComponent, top, {
                model: rig.model, clock: rig.clock, announcer: rig.announcer,
                width: top.width, height: height === undefined ? top.height : height })
            verify(stage)
            stage.forceActiveFocus()
            waitForRendering(stage)
        }

        function init() {
            rig.launchDemo()
            rig.screenReader = true
            rig.clearSpoken()
        }

        function item(name) {
            const found = findChild(stage, name)
            verify(found, name)
            return found
        }

        // Shown, and not on its way out: a row, a group or the badge that goes fades out for a moment
        // first, and says so by its `shows`.
        function isShown(it) {
            if (!it.visible)
                return false
            for (let up = it; up && up !== stage; up = up.parent) {
                if (up.shows === false)
                    return false
            }
            return true
        }

        // Exactly these of the row controls show.
        function showing(expected) {
            const all = ["idleRow", "startButton", "blockerButton", "cancelButton", "pauseButton", "resumeButton",
                         "stopButton", "sunButton", "againButton", "resultFigures", "spinner", "hud",
                         "countdownBadge", "demoPedal", "statusNote"]
            for (const name of all) {
                // Several rows hold a stop pair, a sun button or a spinner: any one of them showing counts.
                let shown = false
                const stack = [stage]
                while (stack.length > 0) {
                    const it = stack.pop()
                    if (it.objectName === name && isShown(it))
                        shown = true
                    for (let i = 0; it.children && i < it.children.length; ++i)
                        stack.push(it.children[i])
                }
                compare(shown, expected.indexOf(name) >= 0, name)
            }
        }

        function runUntil(done, limit) {
            for (let t = 0; t < limit && !done(); t += 0.04)
                rig.run(0.04)
            verify(done(), "not reached in " + limit + " s of virtual time")
        }

        function test_wholeFreeRideSession() {
            show()
            const model = rig.model
            compare(model.phase, Phase.Idle)
            showing(["idleRow", "startButton", "demoPedal"])
            compare(item("calloutText").text, "Free ride")
            verify(item("startButton").enabled)

            mouseClick(item("startButton"))
            compare(model.phase, Phase.Countdown)
            showing(["pauseButton", "stopButton", "sunButton", "hud", "countdownBadge", "demoPedal"])
            compare(item("countdownBadge").text, "3")
            compare(item("calloutText").text, "Get ready")
            // Just past the second: on the virtual clock's far reaches, a second's end may round to
            // a hair before it.
            rig.run(1.05)
            compare(item("countdownBadge").text, "2")
            compare(rig.spoken(), ["2"])

            rig.run(2.0)
            compare(model.phase, Phase.Running)
            compare(item("countdownBadge").text, "GO!")
            verify(item("countdownBadge").visible)
            compare(rig.spoken(), ["2", "1", "Go! You are the generator."])
            rig.run(0.8)
            verify(!item("countdownBadge").shows, "GO! goes without a redraw of its own")
            tryVerify(() => !item("countdownBadge").visible, 5000, "and fades away")
            compare(item("hudLeft").title, "Time")
            compare(item("hudRight").title, "Light")
            compare(item("hudRight").value, StageRules.percent(model.brightness) + "%")

            mouseClick(item("pauseButton"))
            compare(model.phase, Phase.Paused)
            showing(["resumeButton", "stopButton", "sunButton", "hud", "demoPedal"])
            compare(rig.spoken()[rig.spoken().length - 1], "Paused. ")

            mouseClick(item("resumeButton"))
            compare(model.phase, Phase.Countdown)
            rig.run(3.1)
            compare(model.phase, Phase.Running)

            rig.clearSpoken()
            const stop = findChild(item("playingRow"), "stopButton")
            mouseClick(stop)
            compare(model.phase, Phase.Idle)
            compare(rig.spoken(), ["Putting your lights back."])
            showing(["idleRow", "startButton", "demoPedal"])
        }

        function root_zone() { return StageRules.zonePercent(rig.model.inRange, rig.model.elapsed) }

        function test_challengeThatBlowsOut() {
            show()
            const model = rig.model
            mouseClick(item("challengeTile"))
            compare(model.mode, GameMode.Challenge)
            verify(isShown(item("lowerNudger")) && isShown(item("upperNudger")) && isShown(item("durationNudger")))
            verify(!isShown(item("fullNudger")))

            model.demoWatts = 150
            rig.run(0.4)
            mouseClick(item("startButton"))
            rig.run(3.1)
            compare(item("hudLeft").title, "Time left")
            compare(item("hudRight").title, "In the zone")
            rig.run(4)
            compare(item("calloutText").text, "In the zone")
            verify(root_zone() > 0)
            model.demoWatts = 230
            runUntil(() => model.phase === Phase.Result, 60)
            compare(model.condition, Condition.Blown)
            showing(["againButton", "stopButton", "sunButton", "resultFigures", "hud", "demoPedal"])
            compare(item("calloutText").text, "Poof!")
            compare(item("calloutText").font.pixelSize, 52)
            compare(item("lastedFigure").title, "Blew it at")
            compare(item("lastedFigure").color, Theme.red)
            compare(item("againButton").text, "Flip the breaker")
            verify(item("bulb").blown)
            const spoken = rig.spoken()
            verify(spoken.indexOf("Too much power. Ease off the pedals.") >= 0, spoken)
            compare(spoken[spoken.length - 1],
                    "Poof!. In the zone " + StageRules.zonePercent(model.inRange, model.elapsed) + " percent.")
            compare(item("zoneFigure").value, StageRules.zonePercent(model.inRange, model.elapsed) + "%")

            mouseClick(item("againButton"))
            compare(model.phase, Phase.Countdown)
            verify(!item("bulb").blown)
            const sun = findChild(item("playingRow"), "sunButton")
            mouseClick(sun)
            compare(model.phase, Phase.Idle)
        }

        function test_returnStartsOnlyFromTheStartButtonAndNotPastAFocusedControl() {
            show()
            const model = rig.model
            const taker = createTemporaryObject(returnTaker, stage)
            taker.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(taker.taken, 1)
            compare(model.phase, Phase.Idle)

            // Ctrl+Return is the Start command whoever has the focus.
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            compare(model.phase, Phase.Countdown)
            rig.run(3.1)
            compare(model.phase, Phase.Running)
            taker.focus = false
            stage.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(taker.taken, 1)
            compare(model.phase, Phase.Running)
            model.stop(false)
            rig.run(0.2)
            compare(model.phase, Phase.Idle)
            verify(item("startButton").visible && item("startButton").enabled, "Start shows again")

            stage.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(model.phase, Phase.Countdown)
        }

        function test_returnStartsAfterTheErrorBannerIsClosed() {
            const model = rig.model
            model.screen = AppScreen.Stage
            const root = createTemporaryObject(rootComponent, top, {
                model: model, clock: rig.clock, width: top.width, height: top.height })
            verify(root)
            const screen = findChild(root, "stageScreen")
            tryVerify(() => screen.item !== null, 5000, "the stage shows")
            screen.item.forceActiveFocus()
            model.error = "Couldn't reach the Bridge."
            const banner = findChild(root, "errorBanner")
            tryVerify(() => banner.visible, 2000)
            // Closing it with the mouse takes the focus away from the stage to the close button.
            mouseClick(findChild(banner, "dismiss"))
            compare(model.error, "")
            verify(!banner.visible)
            keyClick(Qt.Key_Return)
            compare(model.phase, Phase.Countdown)
        }

        function test_blockerSendsToTheSetupOrCannotBePressed() {
            rig.launchBare()
            show()
            const model = rig.model
            showing(["idleRow", "blockerButton"])
            const blocker = item("blockerButton")
            compare(blocker.text, "Plug in your bike")
            compare(blocker.symbol, "powerplug.fill")
            verify(blocker.enabled)
            keyClick(Qt.Key_Return)
            compare(model.phase, Phase.Idle)
            model.screen = 1
            mouseClick(blocker)
            compare(model.screen, 0)

            stage.destroy()
            wait(0)
            rig.launchDemo()
            show()
            rig.model.lowerWatts = 200
            rig.model.upperWatts = 150
            const invalid = item("blockerButton")
            verify(invalid.visible)
            compare(invalid.text, "Fix your watt range")
            compare(invalid.symbol, "figure.indoor.cycle")
            verify(!invalid.enabled)
        }

        function test_startingAndStoppingShowTheSpinner() {
            verify(rig.launchWithBridge(true), "a connected Bridge and a pedalling trainer")
            show()
            const model = rig.model
            showing(["idleRow", "startButton"])
            mouseClick(item("startButton"))
            compare(model.phase, Phase.Starting)
            showing(["spinner", "cancelButton", "sunButton"])
            compare(item("calloutText").text, "Wiring up\u2026")

            mouseClick(item("cancelButton"))
            compare(model.phase, Phase.Stopping)
            showing(["spinner"])
            compare(item("calloutText").text, "Putting your lights back\u2026")
            rig.releaseBridge()
            tryVerify(() => { rig.run(0.005); return model.phase === Phase.Idle }, 20000)
        }

        // Tab until the control has the focus.
        function tabTo(target) {
            for (let i = 0; i < 40 && !target.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(target.activeFocus, target.objectName + " is not reached by Tab")
        }

        function takesFocus(target, keyed) {
            tryVerify(() => target.activeFocus, 2000, target.objectName + " takes the focus")
            compare(target.visualFocus, keyed, target.objectName + (keyed ? " shows" : " does not show") + " its ring")
        }

        function test_theFocusGoesToTheControlThatTakesTheGoneOnesPlace() {
            show()
            const model = rig.model
            const start = item("startButton")
            const pause = item("pauseButton")
            // After a click the focus moves all the same, but shows no ring.
            mouseClick(start)
            compare(model.phase, Phase.Countdown)
            takesFocus(pause, false)
            model.stop(false)
            rig.run(0.2)
            takesFocus(start, false)

            // Away, then back by the keyboard.
            keyClick(Qt.Key_Tab)
            tabTo(start)
            keyClick(Qt.Key_Space)
            compare(model.phase, Phase.Countdown)
            takesFocus(pause, true)
            keyClick(Qt.Key_Space)
            compare(model.phase, Phase.Paused)
            takesFocus(item("resumeButton"), true)
            keyClick(Qt.Key_Space)
            compare(model.phase, Phase.Countdown)
            takesFocus(pause, true)

            const stop = findChild(item("playingRow"), "stopButton")
            tabTo(stop)
            keyClick(Qt.Key_Space)
            runUntil(() => model.phase === Phase.Idle, 5)
            takesFocus(start, true)
        }

        // Cancel's place goes to Start once the lamps are back (the spinner alone holds none).
        function test_cancelTakesTheFocusWhileTheLampsAreWiredUp() {
            verify(rig.launchWithBridge(true), "a connected Bridge and a pedalling trainer")
            show()
            const model = rig.model
            tabTo(item("startButton"))
            keyClick(Qt.Key_Space)
            compare(model.phase, Phase.Starting)
            takesFocus(item("cancelButton"), true)
            keyClick(Qt.Key_Space)
            rig.releaseBridge()
            tryVerify(() => { rig.run(0.005); return model.phase === Phase.Idle }, 20000)
            takesFocus(item("startButton"), true)
        }

        function within(it, ancestor) {
            for (let up = it; up; up = up.parent) {
                if (up === ancestor)
                    return true
            }
            return false
        }

        // Tabs once round the stage and more; none of the stops may lie in the group on its way out.
        function tabRoundPast(leaving) {
            const reached = []
            for (let i = 0; i < 24; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = leaving.Window.activeFocusItem
                reached.push(focused ? focused.objectName : "nothing")
                verify(!within(focused, leaving) || !leaving.visible,
                       "Tab lands on " + focused.objectName + " in " + leaving + ", on its way out, through "
                       + reached.join(" "))
            }
        }

        // The idle row fades out after Start, but takes no keys on the way: its Start keeps no focus,
        // and it is no Tab stop, at once (before the focus is handed on) nor once Pause has the focus.
        function test_aRowOnItsWayOutIsNoTabStop_data() {
            return [
                { tag: "Space on Start", space: true },
                { tag: "Return", space: false },
            ]
        }

        function test_aRowOnItsWayOutIsNoTabStop(data) {
            show()
            const model = rig.model
            const idleRow = item("idleRow")
            if (data.space) {
                tabTo(item("startButton"))
                keyClick(Qt.Key_Space)
            } else {
                keyClick(Qt.Key_Return)
            }
            compare(model.phase, Phase.Countdown)
            verify(idleRow.visible && !idleRow.shows, "the idle row is on its way out")
            // Start lets the focus go at once: a second Space must not find it.
            const focused = stage.Window.activeFocusItem
            verify(!within(focused, idleRow), "the focus stays on " + focused.objectName + " of the leaving row")
            tabRoundPast(idleRow)
            tabTo(item("pauseButton"))
            tabRoundPast(idleRow)
        }

        // The other game's steppers fade out as a tile is chosen by the keyboard; Tab skips them.
        function test_theGoneGamesSteppersAreNoTabStops() {
            show()
            const freeGoals = item("fullNudger").parent
            tabTo(item("challengeTile"))
            keyClick(Qt.Key_Space)
            compare(rig.model.mode, GameMode.Challenge)
            verify(freeGoals.visible && !freeGoals.shows, "the free ride's stepper is on its way out")
            tabRoundPast(freeGoals)
        }

        // "Let's go" slides the setup screen away; on its way it takes no keys.
        function test_theSetupScreenIsNoTabStopAsItSlidesAway() {
            const model = rig.model
            model.screen = AppScreen.Setup
            const root = createTemporaryObject(rootComponent, top, {
                model: model, clock: rig.clock, width: top.width, height: top.height })
            verify(root)
            const setup = findChild(root, "setupScreen")
            tryVerify(() => setup.item !== null, 5000, "the setup screen shows")
            root.forceActiveFocus()
            tabTo(findChild(setup.item, "goButton"))
            keyClick(Qt.Key_Space)
            compare(model.screen, AppScreen.Stage)
            verify(setup.item !== null && setup.opacity > 0, "the setup screen is on its way out")
            const focused = root.Window.activeFocusItem
            verify(!within(focused, setup), "the focus stays on " + focused.objectName + " of the leaving screen")
            tabRoundPast(setup)
        }

        // The stepper is one stop for the keyboard: it keeps the focus and its ring at the end of its
        // range, where its plus turns off.
        function test_aStepperKeepsTheFocusAtTheEndOfItsRange() {
            show()
            rig.model.fullWatts = 590
            const nudger = item("fullNudger")
            const spin = findChild(nudger, "spin")
            tabTo(spin)
            verify(findChild(spin, "focusRing").visible)
            keyClick(Qt.Key_Up)
            compare(rig.model.fullWatts, 600)
            verify(!findChild(nudger, "plus").enabled)
            verify(spin.activeFocus)
            verify(findChild(spin, "focusRing").visible)
            keyClick(Qt.Key_Down)
            compare(rig.model.fullWatts, 590)
        }

        function test_compactBelow720() {
            show(719)
            compare(item("wattsFigure").font.pixelSize, 60)
            verify(item("bulbArea").height >= 70)
            stage.height = 720
            compare(item("wattsFigure").font.pixelSize, 72)
            verify(item("bulbArea").height >= 120)
            stage.height = 2400
            compare(item("bulbArea").height, 320)
        }

        function test_meterAndReadoutFollowTheWatts() {
            show()
            const model = rig.model
            model.fullWatts = 200
            model.demoWatts = 200
            rig.run(0.4)
            compare(item("wattsFigure").text, "200")
            // Free ride at 200 W of a 200 W full light: 34 of 44 segments.
            compare(item("powerMeter").fullWatts, 200)
            tryCompare(item("powerMeter"), "litSegments", 34, 2000)
            compare(item("powerMeter").Accessible.description, "200 watts")
            model.demoWatts = 0
            rig.run(0.4)
            tryCompare(item("powerMeter"), "litSegments", 0, 2000)
        }

        function test_nudgersStayInsideTheirRanges() {
            show()
            const model = rig.model
            mouseClick(item("challengeTile"))
            model.lowerWatts = 120
            model.upperWatts = 180
            compare(item("lowerNudger").upper, 175)
            compare(item("upperNudger").lower, 125)
            model.lowerWatts = 175
            compare(item("upperNudger").lower, 180)
            compare(findChild(item("demoPedal"), "demoSlider").to, 350)
            model.upperWatts = 300
            compare(findChild(item("demoPedal"), "demoSlider").to, 450)
        }

        function test_nothingIsSpokenWithoutAScreenReader() {
            rig.screenReader = false
            show()
            mouseClick(item("startButton"))
            rig.run(3.5)
            compare(rig.model.phase, Phase.Running)
            compare(rig.spoken(), [])
        }
    }
}
