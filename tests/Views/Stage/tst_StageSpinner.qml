// The stage's busy indicator, while the session starts and while it stops, draws in white over the
// dark room whatever palette the window around it has.
import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: top
    width: 900
    height: 820

    StageRig { id: rig }

    Rectangle {
        anchors.fill: parent
        color: Theme.night
    }

    Component {
        id: stageComponent
        StageView {}
    }

    TestCase {
        name: "StageSpinner"
        when: windowShown

        property StageView stage

        // The indicator that runs now; the starting and the stopping rows each hold one.
        function runningSpinner() {
            const stack = [stage]
            while (stack.length > 0) {
                const it = stack.pop()
                if (it.objectName === "spinner" && it.visible && it.running)
                    return it
                for (let i = 0; it.children && i < it.children.length; ++i)
                    stack.push(it.children[i])
            }
            return null
        }

        // The least of red, green and blue of the whitest pixel in the indicator's place (0...1).
        function whitest(spinner) {
            const image = grabImage(top)
            const corner = spinner.mapToItem(top, 0, 0)
            let best = 0
            for (let y = Math.max(0, Math.floor(corner.y)); y < Math.min(image.height, corner.y + spinner.height); ++y) {
                for (let x = Math.max(0, Math.floor(corner.x)); x < Math.min(image.width, corner.x + spinner.width); ++x) {
                    const colour = image.pixel(x, y)
                    best = Math.max(best, Math.min(colour.r, colour.g, colour.b))
                }
            }
            return best
        }

        function drawsWhite(phase) {
            compare(rig.model.phase, phase)
            tryVerify(() => {
                const spinner = runningSpinner()
                return spinner !== null && whitest(spinner) > 0.9
            }, 3000, "a spinner runs, in white")
        }

        function test_startingAndStopping() {
            verify(rig.launchWithBridge(true), "a connected Bridge and a pedalling trainer")
            stage = createTemporaryObject(stageComponent, top, {
                model: rig.model, clock: rig.clock, announcer: rig.announcer,
                width: top.width, height: top.height })
            verify(stage)
            waitForRendering(stage)
            rig.model.start()
            rig.run(0.5) // held there by the Bridge; the rows change on the stage's clock
            drawsWhite(Phase.Starting)

            // Stopped while it starts: the stop waits for the held start.
            rig.model.stop(false)
            drawsWhite(Phase.Stopping)
            rig.releaseBridge()
            tryVerify(() => { rig.run(0.005); return rig.model.phase === Phase.Idle }, 20000)
        }
    }
}
