import QtQuick
import QtTest
import Glowmill

Item {
    width: 300
    height: 100

    Plug {
        id: plug
        symbol: "figure.indoor.cycle"
        title: "Demo bike"
        ready: true
    }

    TestCase {
        name: "Plug"
        when: windowShown

        function init() {
            plug.title = "Demo bike"
        }

        function test_readyShowsGreenAndBrighter_data() {
            return [
                { tag: "ready", ready: true, dot: Theme.green, opacity: 0.85 },
                { tag: "not ready", ready: false, dot: Theme.red, opacity: 0.6 },
            ]
        }

        function test_readyShowsGreenAndBrighter(data) {
            plug.ready = data.ready
            compare(findChild(plug, "dot").color, data.dot)
            const title = findChild(plug, "title")
            compare(title.text, "Demo bike")
            fuzzyCompare(title.color.a, data.opacity, 0.005)
        }

        function test_longTitleStaysOnOneLine() {
            plug.title = "A very long trainer name that goes on and on"
            const title = findChild(plug, "title")
            compare(title.lineCount, 1)
            // The row lays itself out at the next polish.
            tryVerify(() => plug.implicitWidth >= title.implicitWidth + 20 + 6 + 6)
        }
    }
}
