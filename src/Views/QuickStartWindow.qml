// The Quick Start guide's window, 780 wide and as tall as its content.
import QtQuick
import Glowmill

Window {
    id: root

    required property QuickStartPreferences preferences

    title: "Quick Start"
    transientParent: null
    width: 780
    height: content.implicitHeight
    minimumWidth: 780
    maximumWidth: 780
    minimumHeight: content.implicitHeight
    maximumHeight: content.implicitHeight
    color: Theme.night

    Placeholder {
        id: content
        anchors.fill: parent
        implicitHeight: 520
        text: "The Quick Start guide goes here."
    }
}
