// The demo pedal: a slider that stands in for the bike's watts, and the automatic pedal switch.
import QtQuick
import QtQuick.Controls
import Glowmill

Rectangle {
    id: root

    required property AppModel model

    implicitWidth: row.implicitWidth + 40
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: Theme.fillRaised
    border.width: 1
    border.color: Theme.amberEdge

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.largeSpacing

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.tightSpacing

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "figure.indoor.cycle"
                size: 14
                color: Theme.amber
            }

            RoundedText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Demo pedal"
                color: Theme.amber
                font.pixelSize: Theme.smallSize
                font.weight: Font.ExtraBold
                font.capitalization: Font.AllUppercase
            }
        }

        Slider {
            id: slider
            objectName: "demoSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(360, Math.max(160, root.parent ? root.parent.width - 320 : 360))
            from: 0
            to: StageRules.demoSliderMaximum(root.model.upperWatts)
            stepSize: 1
            value: root.model.demoWatts
            // The range by the names Qt's accessibility reads.
            readonly property real minimumValue: from
            readonly property real maximumValue: to
            enabled: !root.model.automaticDemo
            palette.dark: Theme.amber
            palette.highlight: Theme.amber
            palette.midlight: Theme.track
            palette.light: Theme.text
            // Dragged, or set by a screen reader: the controller's value. The controller's own value
            // (held in the range) is no new one; one the controller did not take, or set while the
            // automatic pedal runs, gives way to the controller's again.
            onValueChanged: {
                const held = Math.min(Math.max(root.model.demoWatts, from), to)
                if (slider.value === held)
                    return
                if (enabled)
                    root.model.demoWatts = slider.value
                if (slider.value !== Math.min(Math.max(root.model.demoWatts, from), to))
                    slider.value = Qt.binding(() => root.model.demoWatts)
            }
            Accessible.name: "Simulated watts"
        }

        Switch {
            objectName: "autoSwitch"
            AccessiblePress {}
            anchors.verticalCenter: parent.verticalCenter
            text: "Auto"
            checked: root.model.automaticDemo
            onToggled: root.model.automaticDemo = checked
            font.family: Theme.roundedFamily
            font.pixelSize: Theme.smallSize
            font.weight: Font.Bold
            palette.windowText: Theme.text
            palette.text: Theme.text
            palette.dark: Theme.amber
            palette.highlight: Theme.amber
            palette.mid: Theme.textPlaceholder
            palette.midlight: Theme.track
            palette.light: Theme.text
            scale: 0.8
        }
    }
}
