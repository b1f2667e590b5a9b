// Lies over a group of controls on its way out, which still shows for a moment as it fades or slides:
// it takes the group's clicks, takes its controls out of the Tab chain and the focus off the one that
// had it, so that nothing there acts on a click or a key. The group keeps its looks: turned off, its
// controls would dim as they go.
import QtQuick

MouseArea {
    id: gate

    // The group.
    required property Item over
    // The group is on its way out.
    required property bool leaving

    // The group's Tab stops, taken out while it leaves and put back when it shows again.
    property var held: []

    visible: gate.leaving
    acceptedButtons: Qt.AllButtons
    hoverEnabled: true

    onLeavingChanged: gate.leaving ? gate.close() : gate.open()
    Component.onCompleted: {
        if (gate.leaving)
            gate.close()
    }

    function close() {
        const stops = []
        const stack = [gate.over]
        while (stack.length > 0) {
            const item = stack.pop()
            if (item.activeFocusOnTab)
                stops.push(item)
            for (let i = 0; i < item.children.length; ++i)
                stack.push(item.children[i])
        }
        for (const stop of stops)
            stop.activeFocusOnTab = false
        gate.held = stops
        // The control with the focus lets it go to the gate, which acts on no key; whoever owns the
        // group hands it on from there.
        for (let up = gate.Window.activeFocusItem; up; up = up.parent) {
            if (up === gate.over) {
                gate.forceActiveFocus(Qt.OtherFocusReason)
                break
            }
        }
    }

    function open() {
        for (const stop of gate.held) {
            // One that went with the group meanwhile reads as undefined.
            if (stop && stop.activeFocusOnTab === false)
                stop.activeFocusOnTab = true
        }
        gate.held = []
    }

    // Tab and Shift+Tab go on from the group's place in the chain.
    Keys.onPressed: (event) => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
            return
        const back = event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier))
        if (!back && event.key !== Qt.Key_Tab)
            return
        const next = gate.nextItemInFocusChain(!back)
        if (next && next !== gate) {
            next.forceActiveFocus(back ? Qt.BacktabFocusReason : Qt.TabFocusReason)
            event.accepted = true
        }
    }
}
