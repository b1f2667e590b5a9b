// What the stage draws, probed in its pixels: the callout over the bulb's halo, the callout's glow and
// dark shadow, the countdown badge's shadow and the mode tiles' dimming.
import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: top
    width: 900
    height: 820

    // A flat backdrop, so that whatever a shadow or a glow adds stands out from it.
    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: Qt.rgba(0.5, 0.5, 0.5, 1)
    }

    StageRig { id: rig }

    Component {
        id: stageComponent
        StageView {}
    }

    Component {
        id: calloutComponent
        CalloutLine {
            x: 100
            y: 100
            big: false
            danger: false
        }
    }

    Component {
        id: badgeComponent
        CountdownBadge {
            x: 300
            y: 100
            counting: false
            countdown: 3
            showsGo: false
            reduceMotion: true
        }
    }

    TestCase {
        id: test
        name: "StageLook"
        when: windowShown

        // The backdrop's grey, as the picture has it.
        readonly property int ground: Math.round(backdrop.color.r * 255)

        function item(within, name) {
            const found = findChild(within, name)
            verify(found, name)
            return found
        }

        // The item's rectangle in the picture.
        function rectOf(it) {
            const corner = it.mapToItem(top, 0, 0)
            return { x: Math.round(corner.x), y: Math.round(corner.y),
                     width: Math.round(it.width), height: Math.round(it.height) }
        }

        function brightest(image, rect) {
            let best = { r: 0, g: 0, b: 0 }
            for (let y = rect.y; y < rect.y + rect.height; ++y) {
                for (let x = rect.x; x < rect.x + rect.width; ++x) {
                    const r = image.red(x, y), g = image.green(x, y), b = image.blue(x, y)
                    if (r + g + b > best.r + best.g + best.b)
                        best = { r: r, g: g, b: b }
                }
            }
            return best
        }

        // The box of the pixels that `isInk` takes for the drawn text itself, searched in `rect`.
        function inkBox(image, rect, isInk) {
            let box = { left: 1e9, top: 1e9, right: -1, bottom: -1 }
            for (let y = rect.y; y < rect.y + rect.height; ++y) {
                for (let x = rect.x; x < rect.x + rect.width; ++x) {
                    if (!isInk(image.red(x, y), image.green(x, y), image.blue(x, y)))
                        continue
                    box.left = Math.min(box.left, x)
                    box.right = Math.max(box.right, x)
                    box.top = Math.min(box.top, y)
                    box.bottom = Math.max(box.bottom, y)
                }
            }
            verify(box.right >= 0, "no ink found")
            return box
        }

        function grown(rect, by) {
            return { x: rect.x - by, y: rect.y - by, width: rect.width + 2 * by, height: rect.height + 2 * by }
        }

        function luminance(image, x, y) {
            return 0.3 * image.red(x, y) + 0.59 * image.green(x, y) + 0.11 * image.blue(x, y)
        }

        // Under the lowest ink of a column: the column where the text reaches furthest down.
        function lowestColumn(image, box, isInk) {
            for (let x = box.left; x <= box.right; ++x) {
                if (isInk(image.red(x, box.bottom), image.green(x, box.bottom), image.blue(x, box.bottom)))
                    return x
            }
            return box.left
        }

        function white(r, g, b) { return r > 200 && g > 200 && b > 200 }

        function init() {
            backdrop.color = Qt.rgba(0.5, 0.5, 0.5, 1)
            rig.launchDemo()
        }

        function test_whiteCalloutIsNotCoveredByTheBulbsHalo() {
            const stage = createTemporaryObject(stageComponent, top, {
                model: rig.model, clock: rig.clock, width: top.width, height: top.height })
            // Full light: the halo spreads over the callout's place.
            rig.model.demoWatts = 600
            rig.run(1)
            tryVerify(() => rig.model.displayBrightness > 0.95, 5000)
            const callout = item(stage, "calloutText")
            compare(callout.text, "Free ride")
            compare(callout.color, Theme.text)
            waitForRendering(stage)
            const best = brightest(grabImage(top), rectOf(callout))
            verify(best.r >= 250 && best.g >= 250 && best.b >= 250,
                   "the white callout's brightest pixel is " + JSON.stringify(best))
        }

        function test_calloutGlowsInItsColourAndAWhiteOneDoesNot_data() {
            return [
                { tag: "red", color: Theme.red, glows: true },
                { tag: "green", color: Theme.green, glows: true },
                { tag: "white", color: Theme.text, glows: false },
            ]
        }

        function test_calloutGlowsInItsColourAndAWhiteOneDoesNot(data) {
            // The dark room, on which a glow shows.
            backdrop.color = Qt.rgba(0.15, 0.15, 0.15, 1)
            const line = createTemporaryObject(calloutComponent, top, { text: "Poof!", color: data.color })
            waitForRendering(line)
            const image = grabImage(top)
            const box = inkBox(image, grown(rectOf(line), 4), (r, g, b) => Math.max(r, g, b) > 190)
            const middle = Math.round((box.top + box.bottom) / 2)
            // Beside the first letter, inside the glow's reach and well beyond it.
            const near = { r: image.red(box.left - 6, middle), g: image.green(box.left - 6, middle),
                           b: image.blue(box.left - 6, middle) }
            const far = { r: image.red(box.left - 40, middle), g: image.green(box.left - 40, middle),
                          b: image.blue(box.left - 40, middle) }
            fuzzyCompare(far.r, ground, 2)
            fuzzyCompare(far.g, ground, 2)
            if (!data.glows) {
                fuzzyCompare(near.r, ground, 2, "a white callout casts no glow")
                fuzzyCompare(near.g, ground, 2)
                return
            }
            // The glow takes the callout's colour: its strongest channel rises most.
            const strongest = data.color.r >= data.color.g ? near.r : near.g
            verify(strongest > ground + 12, "no glow beside the text: " + JSON.stringify(near))
            verify(strongest > Math.min(near.r, near.g, near.b) + 8, "the glow is not tinted: " + JSON.stringify(near))
        }

        function test_dangerCalloutCastsASoftDarkShadowDownwards() {
            const plain = createTemporaryObject(calloutComponent, top, {
                text: "Too much!", color: Theme.text, glowColor: Theme.red })
            waitForRendering(plain)
            const calm = grabImage(top)
            const box = inkBox(calm, grown(rectOf(plain), 4), white)
            const column = lowestColumn(calm, box, white)
            plain.danger = true
            waitForRendering(plain)
            const danger = grabImage(top)
            // A blur of radius 4 moved 2 down reaches a few pixels below the letters, fading as it goes;
            // above the letters it hardly shows.
            const darkening = (dy) => luminance(calm, column, box.bottom + dy) - luminance(danger, column, box.bottom + dy)
            verify(darkening(3) > 20, "3 px under the text: " + darkening(3))
            verify(darkening(5) > 4, "5 px under the text: " + darkening(5))
            verify(darkening(3) > darkening(5), "the shadow fades outwards")
            verify(darkening(12) < 2, "and is gone 12 px under")
        }

        function test_countdownBadgeCastsASoftShadow() {
            const badge = createTemporaryObject(badgeComponent, top)
            badge.counting = true
            // Once the number has come in whole.
            const face = findChild(badge, "badgeFace")
            tryVerify(() => face.text === "3" && face.opacity === 1, 5000)
            const image = grabImage(top)
            const box = inkBox(image, grown(rectOf(badge), 8), white)
            const middle = Math.round((box.top + box.bottom) / 2)
            const at = (dx) => luminance(image, box.right + dx, middle)
            // Black at 0.6 blurred by 10: a dark fringe fading outwards, well past an outline's pixel.
            verify(at(4) < ground - 8, "4 px beside the digit: " + at(4))
            verify(at(4) < at(9), "the shadow fades outwards")
            fuzzyCompare(at(30), ground, 2)
        }

        function test_unselectedTileIsDimmedOnce() {
            backdrop.color = "black"
            const stage = createTemporaryObject(stageComponent, top, {
                model: rig.model, clock: rig.clock, width: top.width, height: top.height })
            rig.model.demoWatts = 0
            rig.run(1)
            compare(rig.model.mode, GameMode.FreeRide)
            waitForRendering(stage)
            const image = grabImage(top)
            const tile = item(stage, "challengeTile")
            // White at 0.4 for the symbol and 0.6 for the title over the tile's faint fills on black: the
            // brightest pixel of each is its own strength, not the product of two.
            const symbol = brightest(image, rectOf(item(tile, "tileSymbol"))).g
            const title = brightest(image, rectOf(item(tile, "tileTitle"))).g
            const tagline = brightest(image, rectOf(item(tile, "tileTagline"))).g
            fuzzyCompare(symbol, 0.4 * 255, 16, "the flame")
            fuzzyCompare(title, 0.6 * 255, 16, "the title")
            verify(tagline > 0.55 * 255 && tagline < 0.72 * 255, "the tagline " + tagline)
        }
    }
}
