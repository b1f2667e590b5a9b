// A small explanatory line of a setup panel.
import QtQuick
import Glowmill

RoundedText {
    // A Text is not in the accessibility tree without a role of its own.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    width: parent ? parent.width : implicitWidth
    color: Theme.textSecondary
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: Theme.smallSize
    font.weight: Font.DemiBold
}
