// A small explanatory line of a setup panel.
import QtQuick
import Glowmill

Text {
    width: parent ? parent.width : implicitWidth
    color: Qt.rgba(1, 1, 1, 0.65)
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    font.family: Theme.roundedFamily
    font.pixelSize: 12
    font.weight: Font.DemiBold
}
