// A setup panel's heading: upper-cased, with an optional line under it.
import QtQuick
import Glowmill

Column {
    id: root

    property string text
    // Empty for none.
    property string detail

    width: parent ? parent.width : implicitWidth
    spacing: 6

    Text {
        objectName: "titleText"
        width: parent.width
        text: root.text.toUpperCase()
        color: "white"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.roundedFamily
        font.pixelSize: 24
        font.weight: Font.Black
        font.letterSpacing: 1.5
    }

    Text {
        objectName: "titleDetail"
        width: parent.width
        visible: root.detail !== ""
        text: root.detail
        color: Qt.rgba(1, 1, 1, 0.65)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.roundedFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
}
