// The keyboard focus ring, by its pixels: it shows on every custom control reached by Tab and
// Shift+Tab, and never after a click.
import QtQuick
import QtTest
import Glowmill

Rectangle {
    id: top
    width: 420
    height: 260
    color: Theme.night

    // Where Tab starts from: the control under test comes next in the chain.
    Item {
        id: before
        objectName: "before"
        width: 1
        height: 1
        activeFocusOnTab: true
    }

    Item {
        id: stand
        x: 60
        y: 60
        width: 300
        height: 140
    }

    Component { id: chunky; ChunkyButtonStyle { text: "Start"; size: 26; filled: true; color: Theme.amber } }
    Component { id: outline; ChunkyButtonStyle { text: "Stop"; size: 17; color: Theme.red } }
    Component { id: round; RoundButtonStyle { symbol: "plus"; diameter: 30; color: Theme.green } }
    Component {
        id: tile
        ModeTile {
            width: 280
            title: "Free ride"
            tagline: "More watts, more light"
            symbol: "bolt.fill"
            color: Theme.amber
            selected: true
        }
    }
    Component { id: socket; SetupSocket { symbol: "wifi.router.fill"; title: "Hue Bridge"; focused: true } }
    Component { id: lamp; LampTile { width: 132; name: "Desk"; symbol: "lightbulb.fill"; selected: true } }
    Component { id: room; RoomTile { width: 150; name: "Office"; countText: "3 lamps"; chosen: true } }
    Component {
        id: found
        // A row takes its parent's width.
        Item {
            readonly property Item target: row
            width: 300
            height: row.height
            FoundRow { id: row; symbol: "wifi.router.fill"; title: "Hue Bridge"; subtitle: "192.168.1.20"; actionText: "Pair" }
        }
    }

    TestCase {
        name: "FocusRing"
        when: windowShown

        // The middle of the ring's top line, in the window.
        function ringPoint(target) {
            const ring = findChild(target, "focusRing")
            verify(ring, "the control has a ring")
            return ring.mapToItem(top, ring.width / 2, ring.border.width / 2)
        }

        // grabImage draws the window anew, so that it shows the focus as it is now.
        function pixelAt(point) {
            const image = grabImage(top)
            return image.pixel(Math.floor(point.x), Math.floor(point.y))
        }

        function isRing(colour) {
            return Math.abs(colour.r - Theme.focusRing.r) < 0.04 && Math.abs(colour.g - Theme.focusRing.g) < 0.04
                   && Math.abs(colour.b - Theme.focusRing.b) < 0.04
        }

        function test_showsOnTabOnly_data() {
            return [
                { tag: "filled chunky button", component: chunky },
                { tag: "outlined chunky button", component: outline },
                { tag: "round button", component: round },
                { tag: "mode tile", component: tile },
                { tag: "setup socket", component: socket },
                { tag: "lamp tile", component: lamp },
                { tag: "room tile", component: room },
                { tag: "found row", component: found },
            ]
        }

        function test_showsOnTabOnly(data) {
            const made = createTemporaryObject(data.component, stand)
            const target = made.target || made
            const point = ringPoint(target)
            verify(!isRing(pixelAt(point)), "no ring without the focus")

            mouseClick(target)
            // The press's glide back to full size, so that the picture is the control at rest.
            tryCompare(target, "scale", 1)
            verify(!isRing(pixelAt(point)), "no ring after a click")

            before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(target.activeFocus, "Tab reaches the control")
            verify(isRing(pixelAt(point)), "the ring shows on Tab focus")

            // Away and back from the other side.
            keyClick(Qt.Key_Tab)
            verify(!target.activeFocus)
            verify(!isRing(pixelAt(point)), "the ring goes with the focus")
            keyClick(Qt.Key_Backtab)
            verify(target.activeFocus, "Shift+Tab comes back")
            verify(isRing(pixelAt(point)), "and the ring with it")
        }
    }
}
