// The keyboard focus ring: a line in the bulb's glow a little outside the control's shape, shown while
// the control has the focus from the keyboard (Tab, a shortcut), never after a click. It goes inside the
// control or its background and takes the shape of what it fills.
import QtQuick
import QtQuick.Templates as T
import Glowmill

Rectangle {
    id: ring

    // The control whose focus shows; none for a ring that follows `shows` alone.
    property T.Control control
    // Whether the ring shows; a text field, which has no `visualFocus`, shows it whenever it has the focus.
    property bool shows: ring.control ? ring.control.visualFocus : false
    // The corner radius of the shape the ring follows; a capsule's by default.
    property real shapeRadius: parent ? parent.height / 2 : 0
    // The gap between the shape and the ring.
    property real gap: 3

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -(ring.gap + ring.border.width)
    radius: ring.shapeRadius + ring.gap + ring.border.width
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: ring.shows
}
