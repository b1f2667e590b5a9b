import QtQuick
import QtTest
import Glowmill

Item {
    id: top
    width: 400
    height: 200

    QtObject {
        id: goal
        property real watts: 50
    }

    Nudger {
        id: nudger
        label: "Full light"
        value: goal.watts
        step: 10
        lower: 50
        upper: 600
        unit: "W"
        color: Theme.amber
        onMoved: (v) => goal.watts = v
    }

    TestCase {
        name: "Nudger"
        when: windowShown

        property var minus
        property var plus
        property var number
        property var spin

        function init() {
            minus = findChild(nudger, "minus")
            plus = findChild(nudger, "plus")
            number = findChild(nudger, "number")
            spin = findChild(nudger, "spin")
            verify(minus && plus && number && spin)
        }

        function test_clicksStepAndClampAtTheBounds_data() {
            return [
                { tag: "at the lower bound", start: 50, button: "plus", after: 60, minusEnabled: false, plusEnabled: true },
                { tag: "off the grid, down to the bound", start: 55, button: "minus", after: 50, minusEnabled: true, plusEnabled: true },
                { tag: "off the grid, up by a step", start: 55, button: "plus", after: 65, minusEnabled: true, plusEnabled: true },
                { tag: "near the top, clamped", start: 595, button: "plus", after: 600, minusEnabled: true, plusEnabled: true },
            ]
        }

        function test_clicksStepAndClampAtTheBounds(data) {
            goal.watts = data.start
            compare(minus.enabled, data.minusEnabled)
            compare(plus.enabled, data.plusEnabled)
            mouseClick(data.button === "plus" ? plus : minus)
            compare(goal.watts, data.after)
        }

        function test_disabledAtTheTopAndClickDoesNothing() {
            goal.watts = 600
            verify(!plus.enabled)
            compare(plus.opacity, 0.35)
            mouseClick(plus)
            compare(goal.watts, 600)
        }

        function test_readingTruncatesAndShowsNonFiniteAsABound_data() {
            return [
                { tag: "fraction", value: 99.9, shown: "99" },
                { tag: "infinity", value: Infinity, shown: "600" },
                { tag: "minus infinity", value: -Infinity, shown: "50" },
                { tag: "not a number", value: NaN, shown: "50" },
            ]
        }

        function test_readingTruncatesAndShowsNonFiniteAsABound(data) {
            goal.watts = data.value
            compare(number.text, data.shown)
            compare(spin.Accessible.description, data.shown + " W")
        }

        function test_digitsTakeEqualWidths() {
            goal.watts = 111
            waitForRendering(nudger)
            const ones = number.implicitWidth
            goal.watts = 588
            waitForRendering(nudger)
            verify(ones > 0)
            compare(number.implicitWidth, ones)
        }

        function test_stepsFromInfinityComeBackIntoRange() {
            goal.watts = Infinity
            verify(!plus.enabled)
            mouseClick(minus)
            compare(goal.watts, 590)
        }

        function test_holdingPlusRunsToTheBoundAndStops() {
            goal.watts = 560
            mousePress(plus)
            tryCompare(goal, "watts", 600, 10000)
            verify(!plus.enabled)
            mouseRelease(plus)
            compare(goal.watts, 600)
        }

        function test_accessibilityActionsClampAtTheBounds() {
            goal.watts = 600
            nudger.increment()
            compare(goal.watts, 600)
            nudger.decrement()
            compare(goal.watts, 590)
            compare(spin.Accessible.name, "Full light")
            compare(spin.Accessible.role, Accessible.SpinBox)
        }

        SignalSpy {
            id: moves
            target: nudger
            signalName: "moved"
        }

        // A screen reader sets the spin button's value: the caller gets it within the bounds, and the
        // reading goes on following the caller, whose own changes are no moves.
        function test_aValueSetFromOutsideGoesToTheCallerWithinTheBounds_data() {
            return [
                { tag: "inside", start: 100, set: 333, stored: 333 },
                { tag: "above the bounds", start: 100, set: 5000, stored: 600 },
                { tag: "below the bounds", start: 100, set: -20, stored: 50 },
                { tag: "not a number", start: 100, set: NaN, stored: 100 },
                { tag: "the bound it already holds", start: 600, set: 900, stored: 600 },
            ]
        }
        function test_aValueSetFromOutsideGoesToTheCallerWithinTheBounds(data) {
            goal.watts = data.start
            moves.clear()
            spin.value = data.set
            compare(goal.watts, data.stored)
            compare(spin.value, data.stored)
            compare(moves.count, data.stored === data.start ? 0 : 1)
            goal.watts = 210
            compare(spin.value, 210)
            compare(number.text, "210")
            compare(moves.count, data.stored === data.start ? 0 : 1)
        }

        // One keyboard stop with the arrow keys; minus and plus are no stops of their own.
        function test_theKeyboardStepsTheWholeStepper() {
            goal.watts = 100
            verify(spin.activeFocusOnTab)
            compare(minus.focusPolicy, Qt.NoFocus)
            compare(plus.focusPolicy, Qt.NoFocus)
            spin.forceActiveFocus()
            keyClick(Qt.Key_Up)
            compare(goal.watts, 110)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Down)
            compare(goal.watts, 90)
            keyClick(Qt.Key_Right)
            compare(goal.watts, 100)
        }
    }
}
