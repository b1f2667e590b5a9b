// A small explanatory line of a setup panel.
import QtQuick
import Glowmill

RoundedText {
    width: parent ? parent.width : implicitWidth
    color: Theme.textSecondary
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: Theme.smallSize
    font.weight: Font.DemiBold
}
