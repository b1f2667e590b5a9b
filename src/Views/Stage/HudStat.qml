// A small caption over a large figure: the stage's HUD and the result row.
import QtQuick
import Glowmill

Column {
    id: root

    required property string title
    required property string value
    property color color: Theme.text
    // Qt.AlignLeft, Qt.AlignHCenter or Qt.AlignRight.
    property int alignment: Qt.AlignHCenter

    spacing: Theme.hairSpacing
    Accessible.role: Accessible.StaticText
    Accessible.name: root.title + " " + root.value

    RoundedText {
        anchors.left: root.alignment === Qt.AlignLeft ? parent.left : undefined
        anchors.right: root.alignment === Qt.AlignRight ? parent.right : undefined
        anchors.horizontalCenter: root.alignment === Qt.AlignHCenter ? parent.horizontalCenter : undefined
        text: root.title
        color: Theme.textSecondary
        font.pixelSize: Theme.captionSize
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.5
        font.capitalization: Font.AllUppercase
        Accessible.ignored: true
    }

    FigureText {
        objectName: "value"
        anchors.left: root.alignment === Qt.AlignLeft ? parent.left : undefined
        anchors.right: root.alignment === Qt.AlignRight ? parent.right : undefined
        anchors.horizontalCenter: root.alignment === Qt.AlignHCenter ? parent.horizontalCenter : undefined
        text: root.value
        color: root.color
        font.family: Theme.roundedFamily
        font.pixelSize: 30
        font.weight: Font.Black
        Accessible.ignored: true
    }
}
