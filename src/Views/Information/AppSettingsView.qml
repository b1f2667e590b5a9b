// The Settings window's form: how the light reacts, the challenge's warning time, the pedal rattle
// and its test, the updates, and the version line with the way into the information window. Every
// control edits the controller's state in place; the view keeps none of its own.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Glowmill

Pane {
    id: root

    required property GlowmillApp app
    required property AppModel model
    required property InformationModel information
    // Absent until the program has its update wrapper; the update rows then stay disabled.
    property AppUpdates updates: null

    readonly property bool busy: model.phase !== Phase.Idle
    readonly property bool testing: model.rattleTesting
    readonly property bool canCheck: updates !== null && updates.canCheck
    readonly property var trainer: model.trainer

    padding: 20

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pointSize: Theme.footnotePoints
        opacity: 0.7
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.largeSpacing

        Label {
            objectName: "busyNote"
            visible: root.busy
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Finish your session to change the game settings."
            opacity: 0.7
        }

        GroupBox {
            title: "Feel"
            Layout.fillWidth: true

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.smallSpacing

                SettingSlider {
                    objectName: "smoothing"
                    Layout.fillWidth: true
                    enabled: !root.busy
                    label: "Smoothing"
                    accessibleLabel: "Smoothing"
                    minimumLabel: "Direct"
                    maximumLabel: "Soft"
                    value: root.model.smoothing
                    onEdited: value => root.model.smoothing = value
                }
                SettingSlider {
                    objectName: "sputter"
                    Layout.fillWidth: true
                    enabled: !root.busy && !root.model.gentleEffects
                    label: "Low-power sputter"
                    accessibleLabel: "Low-power sputter"
                    minimumLabel: "Off"
                    maximumLabel: "Lively"
                    to: 0.7
                    value: root.model.sputter
                    onEdited: value => root.model.sputter = value
                }
                Switch {
                    objectName: "gentleEffects"
                    AccessiblePress {}
                    enabled: !root.busy
                    text: "Gentle light effects"
                    checked: root.model.gentleEffects
                    onToggled: root.model.gentleEffects = checked
                }
                Caption {
                    text: "Removes game flicker and uses a smooth fade. The desktop's reduce-animation setting also enables this effect."
                }
                Switch {
                    objectName: "sound"
                    AccessiblePress {}
                    text: "Sound effects"
                    checked: root.model.soundEnabled
                    onToggled: root.model.soundEnabled = checked
                }
            }
        }

        GroupBox {
            objectName: "challengeSection"
            title: "Don't blow it"
            Layout.fillWidth: true
            enabled: !root.busy

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.tightSpacing

                SettingSlider {
                    objectName: "warningTime"
                    Layout.fillWidth: true
                    label: "Warning time"
                    accessibleLabel: "Overload warning time"
                    minimumLabel: "0.5 s"
                    maximumLabel: "4 s"
                    from: 0.5
                    to: 4
                    step: 0.25
                    sliderStep: 0.25
                    seconds: true
                    value: root.model.overloadGrace
                    onEdited: value => root.model.overloadGrace = value
                }
                Caption {
                    objectName: "warningCaption"
                    text: "Back off within " + SettingValue.secondsText(root.model.overloadGrace)
                          + " seconds to save the lights."
                }
            }
        }

        GroupBox {
            objectName: "rattleSection"
            title: "Pedal rattle \u00b7 experimental"
            Layout.fillWidth: true
            enabled: !root.busy

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.tightSpacing

                Switch {
                    objectName: "roadFeel"
                    AccessiblePress {}
                    text: "Rattle the pedals when you overdo it"
                    checked: root.model.roadFeel
                    onToggled: root.model.roadFeel = checked
                }
                SettingSlider {
                    objectName: "strength"
                    Layout.fillWidth: true
                    enabled: root.model.roadFeel
                    opacity: root.model.roadFeel ? 1 : 0.55
                    label: "Strength"
                    accessibleLabel: "Pedal rattle strength"
                    minimumLabel: "Gentle"
                    maximumLabel: "Strong"
                    from: 0.1
                    value: root.model.roadFeelStrength
                    onEdited: value => root.model.roadFeelStrength = value
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.regularSpacing

                    Caption {
                        objectName: "trainerCaption"
                        Layout.alignment: Qt.AlignTop
                        text: root.trainer.roadFeelAvailable
                              ? "Uses Tacx road surface simulation. Try a gentle setting first."
                              : root.trainer.hasPrivateRoadFeel
                                ? "Your bike uses Garmin's private Road Feel protocol, which this app does not support."
                                : "Requires a Tacx trainer with FE-C over Bluetooth. Not available on the NEO Bike Plus."
                    }
                    Button {
                        objectName: "rattleTest"
                        AccessiblePress {}
                        Layout.alignment: Qt.AlignTop
                        text: root.testing ? "Rattling\u2026" : "Test"
                        enabled: root.model.roadFeel && root.trainer.roadFeelAvailable && !root.testing
                        onClicked: root.model.startRattleTest()
                    }
                }
                RowLayout {
                    objectName: "roadFeelIssue"
                    visible: root.trainer.roadFeelIssue !== ""
                    Layout.fillWidth: true
                    spacing: Theme.tightSpacing

                    SymbolImage {
                        Layout.alignment: Qt.AlignTop
                        name: "exclamationmark.triangle.fill"
                        size: 12
                        color: Theme.warning
                    }
                    Caption {
                        text: root.trainer.roadFeelIssue
                        textFormat: Text.PlainText
                        color: Theme.warning
                        opacity: 1
                    }
                }
            }
        }

        GroupBox {
            title: "Updates"
            Layout.fillWidth: true

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.tightSpacing

                Switch {
                    objectName: "automaticChecks"
                    AccessiblePress {}
                    enabled: root.canCheck
                    text: "Automatically check for updates"
                    checked: root.updates !== null && root.updates.automaticallyChecks
                    onToggled: {
                        if (root.updates && root.updates.controller)
                            root.updates.controller.updater.automaticallyChecksForUpdates = checked
                        // The wrapper mirrors the framework's value back; show that, not the click.
                        checked = Qt.binding(() => root.updates !== null && root.updates.automaticallyChecks)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.regularSpacing

                    Caption { text: "Signed updates from Tallowby. Install when you're ready." }
                    Button {
                        objectName: "checkNow"
                        AccessiblePress {}
                        text: "Check now"
                        enabled: root.canCheck && !root.model.busyForUpdates
                        onClicked: if (root.updates && root.updates.controller) root.updates.controller.checkForUpdates()
                    }
                }
                Caption {
                    objectName: "updateMessage"
                    visible: root.updates !== null && root.updates.hasMessage
                    text: root.updates ? root.updates.message : ""
                    textFormat: Text.PlainText
                }
            }
        }

        Frame {
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.regularSpacing

                ColumnLayout {
                    spacing: Theme.fineSpacing
                    Label {
                        objectName: "versionLine"
                        text: "Glowmill \u00b7 " + Product.version
                        font.weight: Font.DemiBold
                    }
                    Caption { text: "A Tallowby project" }
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "aboutCredits"
                    AccessiblePress {}
                    text: "About && credits"
                    // Qt hands a screen reader the text as written, "&&" and all.
                    Accessible.name: "About & credits"
                    onClicked: root.app.openInformation("About")
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
