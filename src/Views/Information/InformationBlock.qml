// One block of an information page: a title over its wrapping body text.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts

ColumnLayout {
    id: root

    required property string title
    required property string body

    Layout.fillWidth: true
    spacing: 7

    Label {
        text: root.title
        textFormat: Text.PlainText
        font.bold: true
        font.pointSize: 10.5
    }
    Label {
        Layout.fillWidth: true
        text: root.body
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        opacity: 0.75
    }
}
