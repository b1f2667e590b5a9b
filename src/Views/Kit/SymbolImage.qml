// A system symbol by name, drawn from the bundled symbol font.
import QtQuick
import Glowmill

Text {
    id: root

    property string name
    property real size: 13

    text: Theme.symbol(root.name)
    font.family: Theme.symbolFamily
    font.pixelSize: root.size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
