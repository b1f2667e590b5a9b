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
    color: Qt.rgba(1, 1, 1, 0.06)
    border.width: 1
    border.color: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.3)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 14

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "figure.indoor.cycle"
                size: 14
                color: Theme.amber
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Demo pedal"
                color: Theme.amber
                font.family: Theme.roundedFamily
                font.pixelSize: 12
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
            to: StageRules.demoMaximum(root.model.upperWatts)
            stepSize: 1
            value: root.model.demoWatts
            enabled: !root.model.automaticDemo
            palette.dark: Theme.amber
            palette.highlight: Theme.amber
            palette.midlight: Qt.rgba(1, 1, 1, 0.25)
            palette.light: "white"
            onMoved: root.model.demoWatts = slider.value
            Accessible.name: "Simulated watts"
        }

        Switch {
            objectName: "autoSwitch"
            anchors.verticalCenter: parent.verticalCenter
            text: "Auto"
            checked: root.model.automaticDemo
            onToggled: root.model.automaticDemo = checked
            font.family: Theme.roundedFamily
            font.pixelSize: 12
            font.weight: Font.Bold
            palette.windowText: "white"
            palette.text: "white"
            palette.dark: Theme.amber
            palette.highlight: Theme.amber
            palette.mid: Qt.rgba(1, 1, 1, 0.35)
            palette.midlight: Qt.rgba(1, 1, 1, 0.25)
            palette.light: "white"
            scale: 0.8
        }
    }
}
