import QtQuick
import QtTest
import Glowmill

Item {
    id: top
    width: 400
    height: 300

    ChunkyButtonStyle {
        id: filled
        x: 20; y: 20
        text: "Start"
        size: 26
        filled: true
        color: Theme.amber
    }

    ChunkyButtonStyle {
        id: outline
        x: 20; y: 120
        text: "Stop"
        size: 12
        color: Theme.red
    }

    RoundButtonStyle {
        id: round
        x: 300; y: 20
        symbol: "plus"
        diameter: 30
        color: Theme.amber
        property int clicks: 0
        onClicked: clicks += 1
    }

    // As the title bar's settings button, on the dark room.
    Rectangle {
        id: settingsGround
        x: 300; y: 120
        width: 40; height: 40
        color: Theme.night

        RoundButtonStyle {
            id: settings
            anchors.centerIn: parent
            symbol: "slider.horizontal.3"
            diameter: 24
        }
    }

    SignalSpy {
        id: filledClicks
        target: filled
        signalName: "clicked"
    }

    TestCase {
        name: "ButtonStyles"
        when: windowShown

        function shadowOf(button) {
            for (let i = 0; i < button.background.children.length; ++i) {
                const child = button.background.children[i]
                if (child.spread !== undefined)
                    return child
            }
            return null
        }

        function compareColor(actual, expected) {
            fuzzyCompare(actual.r, expected.r, 0.002)
            fuzzyCompare(actual.g, expected.g, 0.002)
            fuzzyCompare(actual.b, expected.b, 0.002)
            fuzzyCompare(actual.a, expected.a, 0.002)
        }

        function labelOf(button) {
            return button.contentItem.children[1]
        }

        function init() {
            filled.enabled = true
            outline.enabled = true
        }

        function test_chunkyMeasuresFollowTheSize() {
            compare(filled.leftPadding, 33.8)
            compare(filled.topPadding, 15.6)
            fuzzyCompare(labelOf(filled).font.letterSpacing, 1.5, 0.02)
            fuzzyCompare(labelOf(outline).font.letterSpacing, 0.6, 0.02)
            compare(labelOf(filled).font.capitalization, Font.AllUppercase)
            compare(labelOf(filled).font.family, Theme.roundedFamily)
            verify(filled.width > labelOf(filled).implicitWidth + 2 * 33.8 - 1)
        }

        function test_filledLooksDarkOnColourAndCastsAShadowWhileEnabled() {
            compareColor(labelOf(filled).color, Qt.rgba(0, 0, 0, 0.85))
            const shadow = shadowOf(filled)
            compare(shadow.opacity, 0.45)
            verify(shadow.visible)
            filled.enabled = false
            compare(filled.opacity, 0.35)
            compare(shadow.opacity, 0)
            verify(!shadow.visible)
        }

        function test_outlineNeverCastsAShadow() {
            compareColor(labelOf(outline).color, Theme.red)
            verify(!shadowOf(outline).visible)
            outline.enabled = false
            compare(outline.opacity, 0.35)
            verify(!shadowOf(outline).visible)
        }

        function test_chunkyPressGlidesToItsScale() {
            mousePress(filled)
            tryCompare(filled, "scale", 0.95, 2000)
            mouseRelease(filled)
            tryCompare(filled, "scale", 1, 2000)
            compare(filledClicks.count, 1)
        }

        function test_disabledChunkyDoesNotClick() {
            filledClicks.clear()
            filled.enabled = false
            mouseClick(filled)
            compare(filledClicks.count, 0)
        }

        function test_roundPressShowsAtOnce() {
            compare(round.contentItem.size, 11.4)
            compare(round.width, 30)
            mousePress(round)
            compare(round.scale, 0.92)
            fuzzyCompare(round.background.color.a, 0.25, 0.005)
            mouseRelease(round)
            compare(round.scale, 1)
            fuzzyCompare(round.background.color.a, 0.12, 0.005)
        }

        function test_chunkyTakesClicksOnTheCapsuleOnly() {
            filledClicks.clear()
            // The bounding box's corner lies outside the capsule's round end; its straight edge is inside.
            mouseClick(filled, 2, 2)
            compare(filledClicks.count, 0)
            mouseClick(filled, filled.width - 2, filled.height - 2)
            compare(filledClicks.count, 0)
            mouseClick(filled, filled.width / 2, 2)
            compare(filledClicks.count, 1)
            mouseClick(filled, filled.width / 2, filled.height / 2)
            compare(filledClicks.count, 2)
        }

        // The settings button's symbol spans the style's 9.12 points, its three bars apart.
        function test_smallRoundSymbolIsDrawnAtItsSizeAndReadable() {
            compare(settings.contentItem.size, 24 * 0.38)
            waitForRendering(settings)
            const image = grabImage(settingsGround)
            const bright = (x, y) => image.red(x, y) > 140
            let left = 1e9, right = -1, topRow = 1e9, bottom = -1
            for (let y = 0; y < image.height; ++y) {
                for (let x = 0; x < image.width; ++x) {
                    if (!bright(x, y))
                        continue
                    left = Math.min(left, x); right = Math.max(right, x)
                    topRow = Math.min(topRow, y); bottom = Math.max(bottom, y)
                }
            }
            verify(right >= 0, "no symbol drawn")
            fuzzyCompare(right - left + 1, 9.12, 1.5, "width")
            fuzzyCompare(bottom - topRow + 1, 9.12, 1.5, "height")
            // Down the symbol's left quarter, where no knob stands on the middle bar, three bright runs.
            let runs = 0, inRun = false
            const column = left + 1
            for (let y = topRow; y <= bottom; ++y) {
                const lit = bright(column, y)
                if (lit && !inRun)
                    ++runs
                inRun = lit
            }
            compare(runs, 3, "the bars down column " + column)
        }

        function test_roundTakesClicksOnTheCircleOnly() {
            round.clicks = 0
            mouseClick(round, 1, 1) // the bounding square's corner
            compare(round.clicks, 0)
            mouseClick(round, 15, 15)
            compare(round.clicks, 1)
        }
    }
}
