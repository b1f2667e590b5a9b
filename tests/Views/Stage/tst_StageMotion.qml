// The stage's motion against the real controller on virtual time: with motion a change moves through
// in-between values and settles where it is going; under reduce motion it lands at once; a resize
// never springs; a row on its way out takes no presses.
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

    TestCase {
        id: test
        name: "StageMotion"
        when: windowShown

        property StageView stage

        function show(reduceMotion) {
            stage = createTemporaryObject(stageComponent, top, {
                model: rig.model, clock: rig.clock, reduceMotion: reduceMotion,
                width: top.width, height: top.height })
            verify(stage)
            waitForRendering(stage)
        }

        function init() {
            rig.launchDemo()
        }

        function item(name, within) {
            const found = findChild(within === undefined ? stage : within, name)
            verify(found, name)
            return found
        }

        function all(name, within) {
            const found = []
            const stack = [within === undefined ? stage : within]
            while (stack.length > 0) {
                const it = stack.pop()
                if (it.objectName === name)
                    found.push(it)
                for (let i = 0; it.children && i < it.children.length; ++i)
                    stack.push(it.children[i])
            }
            return found
        }

        // Reads `read()` at every turn of the event loop until `settled()`, at most 10 s of wall
        // time, and gives back what it read on the way.
        function follow(read, settled) {
            const seen = [read()]
            for (let waited = 0; waited < 10000 && !settled(); waited += 5) {
                wait(5)
                seen.push(read())
            }
            verify(settled(), "settled; last seen " + seen[seen.length - 1])
            return seen
        }

        // Some of `seen` lie strictly between `from` and `to`, and none outside them: the spring is
        // critically damped and never overshoots.
        function movedBetween(seen, from, to, what) {
            const low = Math.min(from, to)
            const high = Math.max(from, to)
            verify(seen.some((v) => v > low + 0.01 && v < high - 0.01), what + " passed in between: " + seen)
            for (const v of seen)
                verify(v >= low - 1e-6 && v <= high + 1e-6, what + " stayed between " + from + " and " + to + ": " + v)
        }

        function test_aPhaseChangeMovesTheGeometryAlongTheSpring() {
            show(false)
            const area = item("bulbArea")
            const from = area.height
            rig.model.start()
            compare(rig.model.phase, Phase.Countdown)
            const to = stage.bulbHeight
            verify(Math.abs(to - from) > 50, "the rows differ in height: " + from + " to " + to)
            compare(area.height, from, "nothing has moved before the next frame")

            const idleRow = item("idleRow")
            const playingRow = item("playingRow")
            const hud = item("hud")
            const seen = follow(() => [area.height, idleRow.opacity, playingRow.opacity, hud.opacity],
                                () => area.height === to && !idleRow.visible && playingRow.opacity === 1
                                      && hud.opacity === 1)
            movedBetween(seen.map((s) => s[0]), from, to, "the bulb area")
            movedBetween(seen.map((s) => s[1]), 1, 0, "the idle row")
            movedBetween(seen.map((s) => s[2]), 0, 1, "the playing row")
            movedBetween(seen.map((s) => s[3]), 0, 1, "the HUD")
            compare(item("bulb").radius, 70 * to / 300, "the bulb grew with its area")

            // And back, for every change of phase.
            rig.model.stop(false)
            rig.run(0.2)
            compare(rig.model.phase, Phase.Idle)
            compare(stage.bulbHeight, from)
            const back = follow(() => area.height, () => area.height === from && !hud.visible)
            movedBetween(back, to, from, "the bulb area on its way back")
        }

        function test_reduceMotionLandsEveryChangeAtOnce() {
            show(true)
            const area = item("bulbArea")
            const free = item("freeTile")
            const challenge = item("challengeTile")
            rig.model.mode = GameMode.Challenge
            compare(free.lit, 0)
            compare(challenge.lit, 1)
            verify(!item("fullNudger").visible)

            rig.model.start()
            compare(area.height, stage.bulbHeight)
            verify(!item("idleRow").visible)
            compare(item("playingRow").opacity, 1)
            compare(item("hud").opacity, 1)
            compare(item("calloutText").text, "Get ready")
            compare(item("calloutText").opacity, 1)
            verify(!item("calloutLeaving").visible)

            // The badge only fades: no face is ever scaled.
            const faces = all("badgeFace")
            compare(faces.length, 2)
            const seen = []
            rig.run(1.0)
            compare(item("countdownBadge").text, "2")
            for (let i = 0; i < 40; ++i) {
                wait(5)
                seen.push(faces[0].scale, faces[1].scale)
            }
            verify(seen.every((s) => s === 1), "no scaling: " + seen)

            rig.model.demoWatts = 187
            rig.run(0.4)
            compare(item("wattsFigure").text, "187")
            for (const leaving of all("leavingDigit", item("wattsFigure")))
                verify(!leaving.visible, "no digit rolls out")
            for (const digit of all("digit", item("wattsFigure")))
                compare(digit.y, 0)
        }

        function test_theCalloutCrossFadesAndTheBadgeReplacesEachNumber() {
            show(false)
            rig.model.start()
            const line = item("calloutText")
            const leaving = item("calloutLeaving")
            compare(line.text, "Get ready")
            compare(leaving.text, "Free ride", "the old text fades out")
            const fade = follow(() => [line.opacity, leaving.opacity], () => line.opacity === 1 && !leaving.visible)
            movedBetween(fade.map((s) => s[0]), 0, 1, "the new text")
            movedBetween(fade.map((s) => s[1]), 1, 0, "the old text")

            const badge = item("countdownBadge")
            const faces = all("badgeFace")
            tryVerify(() => faces.some((f) => f.text === "3" && f.opacity === 1 && f.scale === 1), 5000)
            rig.run(1.0)
            compare(badge.text, "2")
            const three = faces.find((f) => f.text === "3")
            const two = faces.find((f) => f.text === "2")
            verify(three && two, "the old number leaves as the new one comes")
            const seen = follow(() => [three.scale, two.scale],
                                () => !three.visible && two.opacity === 1 && two.scale === 1)
            movedBetween(seen.map((s) => s[0]), 1, 1.8, "the leaving number's scale")
            movedBetween(seen.map((s) => s[1]), 1.8, 1, "the coming number's scale")

            rig.run(2.05)
            compare(badge.text, "GO!")
            rig.run(0.8)
            verify(!badge.shows)
            tryVerify(() => !badge.visible, 5000, "GO! fades away")
        }

        function test_aNewGameMovesTheTilesAndTheSteppers() {
            show(false)
            const free = item("freeTile")
            const challenge = item("challengeTile")
            mouseClick(challenge)
            compare(rig.model.mode, GameMode.Challenge)
            const full = item("fullNudger")
            const lower = item("lowerNudger")
            const seen = follow(() => [challenge.lit, free.lit],
                                () => challenge.lit === 1 && free.lit === 0 && !full.visible)
            movedBetween(seen.map((s) => s[0]), 0, 1, "the chosen tile")
            movedBetween(seen.map((s) => s[1]), 1, 0, "the other tile")
            verify(lower.visible)
        }

        function test_aResizeOrAChangeOfWattsNeverSprings() {
            show(false)
            const area = item("bulbArea")
            stage.height = 760
            compare(area.height, stage.bulbHeight, "a resize lands at once")
            rig.model.demoWatts = 300
            rig.run(0.4)
            wait(50)
            compare(area.height, stage.bulbHeight)
        }

        function test_aLeavingRowTakesNoPresses() {
            show(false)
            const challenge = item("challengeTile")
            const pause = item("pauseButton")
            rig.model.start()
            verify(challenge.visible, "the idle row is still on its way out")
            // Where the game tile was, nothing is pressed; the row coming in takes its presses at once.
            mouseClick(challenge, challenge.width - 20, challenge.height / 2)
            compare(rig.model.mode, GameMode.FreeRide)
            mouseClick(pause)
            compare(rig.model.phase, Phase.Paused)
        }

        // Runs the controller one tick at a time until `done()`, at most 2 s of its time; gives back the
        // ticks it took.
        function ticksUntil(done) {
            let ticks = 0
            while (!done() && ticks < 50) {
                rig.run(0.04)
                ++ticks
            }
            verify(done(), "within " + ticks + " ticks")
            return ticks
        }

        function test_theReadoutRollsEachDigitInCellsOfOneWidth() {
            show(false)
            const figure = item("wattsFigure")
            rig.model.demoWatts = 111
            rig.run(0.4)
            tryVerify(() => all("leavingDigit", item("wattsFigure")).every((d) => !d.visible), 5000)
            const narrow = figure.width
            const cells = all("digitCell", item("wattsFigure")).filter((c) => c.visible)
            compare(cells.length, 3)
            verify(cells.every((c) => c.width === cells[0].width), "one width for every cell")
            for (const c of cells)
                verify(item("digit", c).contentWidth <= c.width, "a digit fits its cell")

            // Up: only the changed digits roll, each in from below. The roll steps on the controller's
            // ticks: it starts at the tick that shows the new figure.
            rig.model.demoWatts = 118
            ticksUntil(() => figure.text === "118")
            compare(figure.width, narrow, "an 8 takes the room of a 1")
            const units = cells.find((c) => c.place === 0)
            const tens = cells.find((c) => c.place === 1)
            const rolling = item("digit", units)
            verify(rolling.contentWidth <= units.width, "an 8 fits its cell")
            const out = item("leavingDigit", units)
            compare(out.text, "1")
            compare(rolling.text, "8")
            verify(rolling.y > 0, "comes from below")
            compare(item("digit", tens).y, 0, "an unchanged digit stays")
            verify(!item("leavingDigit", tens).visible)
            const seen = [rolling.y]
            const ticks = ticksUntil(() => { seen.push(rolling.y); return rolling.y === 0 && !out.visible })
            verify(seen.some((y) => y > 0 && y < seen[0]), "rolls up through in-between places: " + seen)
            verify(ticks <= 3, "lands within the roll's 120 ms: " + ticks + " ticks")

            // Down: in from above.
            rig.model.demoWatts = 117
            ticksUntil(() => figure.text === "117")
            verify(item("digit", units).y < 0, "comes from above")

            // The rounded watts, a new leading digit in a cell of its own.
            rig.model.demoWatts = 1004.5
            rig.run(0.4)
            compare(figure.text, "1005")
            compare(all("digitCell", item("wattsFigure")).filter((c) => c.visible).length, 4)
        }
    }
}
