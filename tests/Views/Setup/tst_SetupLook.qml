// What the setup screen draws and how it moves, on the real controller: probed pixels for the sockets'
// contrast and the frame's corners; the focus spring, the badge's scale and the panels' cross-fade on
// real frames, sampled on the way.
import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: scene
    width: 1000
    height: 820

    Rectangle {
        id: ground
        anchors.fill: parent
        color: Theme.night
    }

    SetupRig { id: rig }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: SetupView {
            model: rig.model
            clock: rig.clock
        }
    }

    Component {
        id: socketComponent
        SetupSocket {
            symbol: "figure.indoor.cycle"
            title: "Bike"
        }
    }

    TestCase {
        name: "SetupLook"
        when: windowShown

        property var view: loader.item

        function init() {
            rig.launch()
            scene.height = 820
            loader.active = true
            verify(view)
            waitForRendering(view)
        }

        function cleanup() {
            loader.active = false
        }

        function find(name, within) {
            const item = findChild(within || view, name)
            verify(item, name)
            return item
        }

        function click(item) {
            waitForItemPolished(item.parent)
            mouseClick(item)
        }

        // Reads `read()` at every turn of the event loop until `settled()`, at most 10 s of wall time.
        function follow(read, settled) {
            const seen = [read()]
            for (let waited = 0; waited < 10000 && !settled(); waited += 5) {
                wait(5)
                seen.push(read())
            }
            verify(settled(), "settled; last seen " + seen[seen.length - 1])
            return seen
        }

        function movedBetween(seen, from, to, what) {
            const low = Math.min(from, to)
            const high = Math.max(from, to)
            verify(seen.some((v) => v > low + 0.01 && v < high - 0.01), what + " passed in between: " + seen)
            // Colour channels come back in steps of 1/255.
            for (const v of seen)
                verify(v >= low - 0.5 / 255 && v <= high + 0.5 / 255, what + " stayed between " + from + " and " + to + ": " + v)
        }

        // WCAG's relative luminance and contrast ratio of two opaque colours.
        function luminance(c) {
            const lin = (v) => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        }

        function contrast(a, b) {
            const la = luminance(a)
            const lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }

        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 3 / 255 && Math.abs(a.g - b.g) < 3 / 255 && Math.abs(a.b - b.b) < 3 / 255
        }

        // The spare panel slot is named so while it is not the current one; it shows only while active.
        function leavingShown() {
            const slot = findChild(view, "leavingPanel")
            return slot !== null && slot.active
        }

        function connectTrainer() {
            rig.model.trainer.scan()
            rig.bluetoothOn()
            rig.advertise("F1:22:33:44:55:66", "KICKR", -50)
            rig.model.trainer.connect("F1:22:33:44:55:66")
            rig.run(1)
            compare(rig.model.trainer.connectedName, "KICKR", rig.model.trainer.status)
        }

        function test_aLitSymbolStandsOutFromItsDisc_data() {
            return [
                { tag: "focused, amber", socket: "bikeSocket", bike: false },
                { tag: "ready and focused, green", socket: "bikeSocket", bike: true },
                { tag: "ready, green", socket: "bridgeSocket", bike: false, demo: true },
            ]
        }

        function test_aLitSymbolStandsOutFromItsDisc(data) {
            if (data.bike)
                connectTrainer()
            if (data.demo) {
                rig.model.setDemo(true)
                rig.model.setupFocus = SetupItem.Bike
            }
            const socket = find(data.socket)
            verify(socket.ready || socket.focused)
            waitForRendering(view)
            const image = grabImage(scene)
            const disc = find("disc", socket)
            const symbol = find("symbol", socket)

            // The symbol's own colour is its brightest pixel; its ground is the disc above it, inside the rim.
            const box = symbol.mapToItem(scene, 0, 0, symbol.width, symbol.height)
            let brightest = null
            for (let y = Math.ceil(box.y); y < box.y + box.height; ++y) {
                for (let x = Math.ceil(box.x); x < box.x + box.width; ++x) {
                    const c = image.pixel(x, y)
                    if (!brightest || luminance(c) > luminance(brightest))
                        brightest = c
                }
            }
            const groundPoint = disc.mapToItem(scene, disc.width / 2, 14)
            const discGround = image.pixel(Math.round(groundPoint.x), Math.round(groundPoint.y))
            const ratio = contrast(brightest, discGround)
            verify(ratio >= 7, "contrast " + ratio.toFixed(2) + ":1 of " + brightest + " on " + discGround)
            // The ground is the disc's faint fill over the night, not the glow.
            verify(luminance(discGround) < 0.05, "a dark ground: " + discGround)
        }

        function test_aSocketClickSpringsTheLooks() {
            const bike = find("bikeSocket")
            const bridge = find("bridgeSocket")
            const bikeRim = find("rim", bike)
            const bridgeRim = find("rim", bridge)
            const bridgeTitle = find("caption", bridge)
            compare(bikeRim.border.width, 3)
            click(bridge)
            compare(rig.model.setupFocus, SetupItem.Bridge)
            const seen = follow(() => [bikeRim.border.width, bridgeRim.border.width, bridgeTitle.color.a,
                                       bridgeRim.border.color.g],
                                () => bikeRim.border.width === 1.5 && bridgeRim.border.width === 3
                                      && bridgeTitle.color.a === 1)
            movedBetween(seen.map((s) => s[0]), 3, 1.5, "the bike's rim")
            movedBetween(seen.map((s) => s[1]), 1.5, 3, "the Bridge's rim")
            movedBetween(seen.map((s) => s[2]), 0.55, 1, "the Bridge's title")
            verify(sameColour(bridgeRim.border.color, Theme.amber), "lands on amber: " + bridgeRim.border.color)
        }

        function test_readinessLandsAtOnce() {
            const bike = find("bikeSocket")
            connectTrainer()
            compare(find("rim", bike).border.color, Theme.green)
            compare(find("badge", bike).scale, 1)
            verify(find("badge", bike).visible)
        }

        function test_theBadgeScalesInAndOutWhenItsChangeSprings() {
            const socket = createTemporaryObject(socketComponent, scene, { springing: true })
            verify(socket)
            const badge = find("badge", socket)
            verify(!badge.visible)
            socket.ready = true
            verify(badge.visible, "shows as it starts to grow")
            const growing = follow(() => badge.scale, () => badge.scale === 1)
            movedBetween(growing, 0.01, 1, "the badge growing")
            socket.ready = false
            const shrinking = follow(() => badge.scale, () => !badge.visible)
            movedBetween(shrinking, 1, 0.01, "the badge shrinking")

            socket.springing = false
            socket.ready = true
            compare(badge.scale, 1, "at once")
            verify(badge.visible)
        }

        function test_aSocketClickCrossFadesThePanels() {
            const before = find("panel").item
            click(find("lampsSocket"))
            const coming = find("panel")
            const leaving = find("leavingPanel")
            verify(leaving.item === before, "the old panel stays while it fades")
            verify(coming.item !== before)
            verify(findChild(coming.item, "bridgeFirstTitle"))
            // It keeps its looks, but a click on it lands on what lies over it: the coming panel or its gate.
            verify(leaving.enabled)
            const over = leaving.parent.childAt(leaving.x + leaving.width / 2, leaving.y + leaving.height / 2)
            verify(over !== null && over !== leaving, "the leaving panel takes the clicks")
            const seen = follow(() => [leaving.opacity, coming.opacity], () => !leaving.active && coming.opacity === 1)
            movedBetween(seen.map((s) => s[0]), 1, 0, "the leaving panel")
            movedBetween(seen.map((s) => s[1]), 0, 1, "the coming panel")
            verify(seen.some((s) => s[0] > 0.05 && s[1] > 0.05), "both show at once on the way: " + seen)

            // A click on the way swaps again from where the fade has come to.
            click(find("bridgeSocket"))
            wait(30)
            click(find("bikeSocket"))
            follow(() => find("panel").opacity, () => find("panel").opacity === 1 && !leavingShown())
            verify(findChild(find("panel").item, "searchTitle"))
        }

        function test_underReduceMotionThePanelSwapsAtOnce() {
            view.reduceMotion = true
            click(find("bridgeSocket"))
            compare(find("panel").opacity, 1)
            verify(!leavingShown())
            compare(find("rim", find("bridgeSocket")).border.width, 3)
        }

        function test_theFrameKeepsItsContentsWithinItsRoundedCorners() {
            // A short window: the lamps chooser scrolls, its scroll bar runs the frame's full height.
            rig.model.setDemo(true)
            rig.model.setupFocus = SetupItem.Lamps
            scene.height = 520
            const frame = find("panelFrame")
            waitForItemPolished(frame)
            verify(find("panel").item.height > frame.height, "the panel scrolls")
            waitForRendering(view)
            const image = grabImage(scene)
            const r = frame.radius
            const corners = [[r, r], [frame.width - r, r], [r, frame.height - r], [frame.width - r, frame.height - r]]
            const outside = []
            for (const [cx, cy] of corners) {
                for (let dy = -r; dy <= r; ++dy) {
                    for (let dx = -r; dx <= r; ++dx) {
                        const x = cx + dx
                        const y = cy + dy
                        const inCorner = (dx < 0) === (cx === r) && (dy < 0) === (cy === r)
                        if (!inCorner || Math.hypot(dx, dy) < r + 1.5 || x < 0 || y < 0 || x >= frame.width
                                || y >= frame.height)
                            continue
                        const p = frame.mapToItem(scene, x + 0.5, y + 0.5)
                        const c = image.pixel(Math.floor(p.x), Math.floor(p.y))
                        if (!sameColour(c, ground.color))
                            outside.push([x, y, c.toString()])
                    }
                }
            }
            compare(outside.length, 0, "drawn outside the rounded corners: " + JSON.stringify(outside.slice(0, 6)))
        }
    }
}
