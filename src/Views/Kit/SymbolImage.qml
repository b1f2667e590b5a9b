// A system symbol by name, drawn from the bundled symbol font, or from our own drawing where the font
// has none.
import QtQuick
import Glowmill

Text {
    id: root

    property string name
    property real size: 13

    text: picture.available ? "" : Theme.symbol(root.name)
    width: picture.available ? root.size : implicitWidth
    font.family: Theme.symbolFamily
    font.pixelSize: root.size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter

    SymbolPicture {
        id: picture
        anchors.centerIn: parent
        width: root.size
        height: root.size
        name: root.name
        color: root.color
        visible: picture.available
    }
}
