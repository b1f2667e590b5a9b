// The Quick Start guide: the two ways to play, the two games, and the choice not to be shown it at
// launch. "Got it", or Return, closes it through `dismissed`.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Glowmill

Pane {
    id: root

    required property QuickStartPreferences preferences

    signal dismissed()

    readonly property var demoSteps: [
        "Choose Just try the demo.",
        "Choose a game and press Start.",
        "Move Demo pedal to change your watts, or turn on Auto.",
    ]
    readonly property var equipmentSteps: [
        "In Bike, pedal to wake your trainer and select it.",
        "In Hue Bridge, select your Bridge and press its physical button. Keep your computer and Bridge on the same network.",
        "In Lamps, pick an Entertainment area or use From a room. Select your lamps, choose Let\u2019s go, then a game and Start.",
    ]

    padding: 28
    implicitWidth: 780
    palette.highlight: Theme.amber

    component Game: Label {
        required property string name
        required property string detail
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: "<b>" + name + "</b> \u2014 " + detail
        Accessible.name: name + " \u2014 " + detail
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Theme.groupSpacing

        RowLayout {
            spacing: Theme.largeSpacing

            Rectangle {
                implicitWidth: 60
                implicitHeight: 60
                radius: 13
                color: Theme.night
                Accessible.ignored: true

                SymbolImage {
                    anchors.centerIn: parent
                    name: "lightbulb.fill"
                    size: 38
                    color: Theme.amber
                }
            }
            ColumnLayout {
                spacing: Theme.closeSpacing

                // Qt reads a text item as static text whatever role it is given, so the heading is an
                // item around it.
                Item {
                    implicitWidth: title.implicitWidth
                    implicitHeight: title.implicitHeight
                    Accessible.role: Accessible.Heading
                    Accessible.name: title.text

                    Label {
                        id: title
                        text: "You are the generator."
                        font.family: Theme.roundedFamily
                        font.pixelSize: Theme.displaySize
                        font.bold: true
                        Accessible.ignored: true
                    }
                }
                Label {
                    text: "Two ways to glowmill."
                    opacity: 0.7
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 24

            QuickStartGuide {
                objectName: "demoGuide"
                Layout.preferredWidth: 1
                title: "Try the demo"
                subtitle: "No equipment needed"
                symbol: "play.circle"
                steps: root.demoSteps
            }
            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: root.palette.mid
            }
            QuickStartGuide {
                objectName: "equipmentGuide"
                Layout.preferredWidth: 1
                title: "Use your bike & lights"
                subtitle: "Bluetooth bike + Philips Hue"
                symbol: "figure.indoor.cycle"
                steps: root.equipmentSteps
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: games.implicitHeight + 32
            radius: 14
            color: Theme.well

            ColumnLayout {
                id: games
                anchors.fill: parent
                anchors.margins: 16
                spacing: Theme.smallSpacing

                Game { name: "Free ride"; detail: "More watts, brighter lights." }
                Game { name: "Don\u2019t blow it"; detail: "Stay in the wattage range. Too high for too long? Poof." }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.roomySpacing

            CheckBox {
                id: dontShowAgain
                objectName: "quickStart.dontShowAgain"
                AccessiblePress {}
                text: "Don\u2019t show again"
                checked: root.preferences.dontShowAgain
                onToggled: root.preferences.dontShowAgain = checked
                ToolTip.visible: hovered
                ToolTip.text: "Skip this guide when the app launches."
                // Drawn here rather than with the style's checkmark image, whose texture Qt 6.4's
                // software renderer never frees.
                indicator: Rectangle {
                    x: dontShowAgain.leftPadding
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 16
                    implicitHeight: 16
                    radius: 3
                    color: dontShowAgain.checked ? Theme.amber : dontShowAgain.palette.base
                    border.color: dontShowAgain.checked ? Qt.darker(Theme.amber, 1.3) : dontShowAgain.palette.mid

                    // In the accent: this window may stand on the desktop's light palette.
                    FocusRing {
                        control: dontShowAgain
                        shapeRadius: 3
                        gap: 2
                        border.color: Theme.amber
                    }

                    Text {
                        anchors.centerIn: parent
                        visible: dontShowAgain.checked
                        text: "\u2713"
                        color: Theme.night
                        font.pixelSize: Theme.smallSize
                        font.bold: true
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: gotIt
                objectName: "quickStart.dismiss"
                AccessiblePress {}
                text: "Got it"
                highlighted: true
                font.pointSize: 11
                onClicked: root.dismissed()
                ToolTip.visible: hovered
                ToolTip.text: "Close Quick Start"

                FocusRing {
                    control: gotIt
                    shapeRadius: 3
                    gap: 2
                    border.color: Theme.amber
                }
            }
        }
    }

    // "Got it" is the window's default action.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.dismissed()
    }
}
