// One slider row of the Settings window: its label, the slider between its end labels, and the value
// a screen reader reads and steps. The row keeps no value of its own: it shows `value` and reports
// each change through `edited`.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Glowmill

ColumnLayout {
    id: root

    required property string label
    required property string accessibleLabel
    required property real value
    required property string minimumLabel
    required property string maximumLabel
    property real from: 0
    property real to: 1
    // The step of the keyboard and of a screen reader's adjust actions.
    property real step: 0.05
    // The slider's own grid; 0 for a continuous slider.
    property real sliderStep: 0
    property bool seconds: false
    readonly property string spokenValue: SettingValue.spoken(value, seconds)
    readonly property alias slider: slider

    signal edited(real value)

    function adjust(up) {
        root.edited(SettingValue.stepped(root.value, root.from, root.to, root.step, up))
    }

    spacing: Theme.hairSpacing

    Label {
        text: root.label
        Accessible.ignored: true
    }
    RowLayout {
        spacing: Theme.smallSpacing

        Label {
            text: root.minimumLabel
            font.pointSize: Theme.finePrintPoints
            opacity: 0.7
            Accessible.ignored: true
        }
        Slider {
            id: slider
            objectName: "slider"
            Layout.fillWidth: true
            from: root.from
            to: root.to
            stepSize: root.sliderStep
            snapMode: root.sliderStep > 0 ? Slider.SnapAlways : Slider.NoSnap
            value: root.value
            // The range by the names Qt's accessibility reads.
            readonly property real minimumValue: from
            readonly property real maximumValue: to
            // Dragged, or set by a screen reader: an edit. The row's own value (held in the range) is
            // none; one the caller did not take, or set while disabled, gives way to the row's again.
            onValueChanged: {
                const held = Math.min(Math.max(root.value, from), to)
                if (value === held)
                    return
                if (enabled)
                    root.edited(value)
                if (value !== Math.min(Math.max(root.value, from), to))
                    value = Qt.binding(() => root.value)
            }

            Accessible.name: root.accessibleLabel
            Accessible.description: root.spokenValue
            Accessible.onIncreaseAction: root.adjust(true)
            Accessible.onDecreaseAction: root.adjust(false)
            // The slider's own keys would step by its grid, or not at all when continuous.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Right || event.key === Qt.Key_Up) {
                    root.adjust(true)
                    event.accepted = true
                } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Down) {
                    root.adjust(false)
                    event.accepted = true
                }
            }
        }
        Label {
            text: root.maximumLabel
            font.pointSize: Theme.finePrintPoints
            opacity: 0.7
            Accessible.ignored: true
        }
    }
}
