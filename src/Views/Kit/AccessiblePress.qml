// A stock Qt Quick Controls button as a screen reader works it. Qt 6.4's "Press" (and a check box's
// "Toggle") does nothing on them, and Qt reports no disabled state: declared inside the control, this
// does what a click does (nothing while the control is disabled) and says "Unavailable" as the kit's
// own buttons do. A combo box's press opens or closes its list, as its click does.
import QtQuick
import QtQuick.Templates as T

Item {
    id: root

    // The control it speaks for: the one it is declared in.
    property Item control: parent

    visible: false

    function act() {
        const control = root.control
        if (!control || !control.enabled)
            return
        if (control instanceof T.ComboBox) {
            if (control.popup)
                control.popup.visible = !control.popup.visible
            return
        }
        // A click never unchecks the checked one of an exclusive group (a tab, a radio button).
        if (control.checkable && !(control.checked && control.autoExclusive)) {
            control.toggle()
            control.toggled()
        }
        control.clicked()
    }

    Component.onCompleted: {
        const control = root.control
        if (!control)
            return
        control.Accessible.description = Qt.binding(() => control.enabled ? "" : "Unavailable")
        control.Accessible.pressAction.connect(root.act)
        // Qt's own toggle flips the face alone: the control's toggled() never comes. A tab only presses.
        if (control.checkable && !(control instanceof T.TabButton))
            control.Accessible.toggleAction.connect(root.act)
    }
}
