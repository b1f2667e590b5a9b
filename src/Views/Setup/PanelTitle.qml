// A setup panel's heading: upper-cased, with an optional line under it.
import QtQuick
import Glowmill

Column {
    id: root

    property string text
    // Empty for none.
    property string detail

    width: parent ? parent.width : implicitWidth
    spacing: Theme.tightSpacing

    RoundedText {
        objectName: "titleText"
        width: parent.width
        text: root.text.toUpperCase()
        color: Theme.text
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 24
        font.weight: Font.Black
        font.letterSpacing: 1.5
        // Read as written, not letter by letter as its capitals.
        Accessible.role: Accessible.Heading
        Accessible.name: root.text
    }

    RoundedText {
        objectName: "titleDetail"
        width: parent.width
        visible: root.detail !== ""
        text: root.detail
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.labelSize
        font.weight: Font.DemiBold
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
