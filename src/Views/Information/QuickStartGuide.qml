// One guide column of Quick Start: its titled symbol, a subtitle, and numbered steps whose numbers
// come from their positions.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Glowmill

ColumnLayout {
    id: root

    required property string title
    required property string subtitle
    required property string symbol
    required property var steps

    Layout.fillWidth: true
    Layout.alignment: Qt.AlignTop
    spacing: Theme.wideSpacing

    ColumnLayout {
        spacing: Theme.tightSpacing

        RowLayout {
            Layout.preferredHeight: 28
            spacing: Theme.smallSpacing
            Accessible.role: Accessible.Heading
            Accessible.name: root.title

            // The row is the heading; its text is not read a second time.
            Label {
                text: root.title
                font.family: Theme.roundedFamily
                font.pixelSize: Theme.headingSize
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
            SymbolImage {
                name: root.symbol
                size: 20
                color: Theme.amber
            }
        }
        Label {
            text: root.subtitle
            opacity: 0.7
        }
    }

    Column {
        Layout.fillWidth: true
        spacing: Theme.wideSpacing

        Repeater {
            model: root.steps

            // Laid out by hand so that the text wraps at the column's width, under itself, not under the number.
            Item {
                id: row

                required property int index
                required property string modelData

                objectName: "step"
                width: parent.width
                height: Math.max(number.implicitHeight, stepText.implicitHeight)
                Accessible.role: Accessible.StaticText
                Accessible.name: number.text + " " + modelData

                Label {
                    id: number
                    objectName: "stepNumber"
                    width: 16
                    text: (row.index + 1) + "."
                    font.weight: Font.DemiBold
                    opacity: 0.7
                    // The row reads the number and the text as one.
                    Accessible.ignored: true
                }
                Label {
                    id: stepText
                    x: 26
                    width: row.width - x
                    text: row.modelData
                    wrapMode: Text.WordWrap
                    Accessible.ignored: true
                }
            }
        }
    }
}
