// Keeps the keyboard's place in an area whose controls come and go: when the control that has the focus
// there hides, turns off or sits in a group on its way out, the control that takes its place gets the
// focus, with its ring when the one that went showed one. Until there is such a control (a spinner
// alone, a button still off), the focus waits for it, unless the player moves it elsewhere first.
import QtQuick

Item {
    id: keeper

    // Takes no room in a row or column.
    visible: false

    // The controls' common ancestor.
    required property Item area
    // The control that takes the place of one that went, for the area as it is now; null for none yet.
    property var next: () => null

    // The area lost the focus with a control that went; the next control to come takes it.
    property bool waiting: false
    // The focus in the area came from the keyboard: the control that takes it over shows its ring.
    property bool keyed: false
    // The last focus was on a control in the area.
    property bool inside: false

    readonly property Item focused: keeper.Window.activeFocusItem

    // A control of the area, one that the keyboard reaches, not a scope or loader that holds one.
    function holds(item) {
        return item !== null && item !== keeper.area && item.activeFocusOnTab && keeper.below(item, keeper.area)
    }

    function below(item, ancestor) {
        for (let up = item; up; up = up.parent) {
            if (up === ancestor)
                return true
        }
        return false
    }

    // Still there for the player: shown, on, and not in a group on its way out (whose `shows` is false).
    function present(item) {
        if (!item || !item.visible || !item.enabled)
            return false
        for (let up = item; up && up !== keeper.area; up = up.parent) {
            if (up.shows === false)
                return false
        }
        return true
    }

    // Looks again once the area's controls may have changed; the owner calls it at each such change
    // (after the change's bindings have settled).
    function check() {
        Qt.callLater(keeper.handOff)
    }

    function handOff() {
        const focused = keeper.focused
        if (keeper.holds(focused) ? keeper.present(focused) : !keeper.waiting)
            return
        const next = keeper.next()
        keeper.waiting = !keeper.present(next)
        if (!keeper.waiting)
            next.forceActiveFocus(keeper.keyed ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    onFocusedChanged: {
        const focused = keeper.focused
        if (keeper.holds(focused)) {
            keeper.inside = true
            keeper.waiting = false
            keeper.keyed = focused.visualFocus === true || focused.focusReason === Qt.TabFocusReason
                           || focused.focusReason === Qt.BacktabFocusReason
            return
        }
        // A control that went hands the focus up to its scope, around the area or in it. A window that
        // goes to the background leaves none, and focus on another control is the player's choice:
        // neither is a loss. The owner's next check hands the focus on, so that of two areas, one inside
        // the other, the one whose controls changed does.
        keeper.waiting = keeper.inside && focused !== null
                         && (keeper.below(keeper.area, focused) || keeper.below(focused, keeper.area))
        keeper.inside = false
    }
}
