// Stands where a view still to come goes: a calm panel with one line saying what goes there.
import QtQuick
import Glowmill

Rectangle {
    id: root

    property string text

    color: Theme.night
    implicitWidth: label.implicitWidth + 80
    implicitHeight: label.implicitHeight + 80

    RoundedText {
        id: label
        objectName: "placeholder"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 40)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        color: Theme.glow
        opacity: 0.6
        font.pixelSize: Theme.titleSize
        font.weight: Font.DemiBold
    }
}
