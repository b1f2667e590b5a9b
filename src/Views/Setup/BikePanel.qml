// The bike's setup panel: the demo bike, the connected trainer with its power, a connection under
// way, or the search with the trainers found so far.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glowmill

Column {
    id: root

    required property AppModel model
    property bool reduceMotion: false

    readonly property var trainer: root.model.trainer
    readonly property int shown: SetupRules.bikeState(root.model.demo, root.trainer.connectedName !== "",
                                                 root.trainer.connecting)

    function forget() {
        root.trainer.disconnect(true, "Pedal to wake your bike")
    }

    function plugIn(id) {
        root.trainer.connect(id)
        if (typeof root.model.advanceWhenBikeReady === "function")
            root.model.advanceWhenBikeReady()
    }

    width: parent ? parent.width : implicitWidth
    spacing: Theme.sectionSpacing

    Component.onCompleted: {
        if (!root.model.demo && root.trainer.connectedName === "" && !root.trainer.connecting
                && !root.trainer.scanning)
            root.trainer.scan()
    }

    // --- demo
    PanelState {
        current: root.shown === SetupRules.BikeState.Demo

        PanelTitle {
            text: "Demo bike"
            detail: "Leave the demo to use your real bike."
        }
        ChunkyButtonStyle {
            objectName: "leaveDemo"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Leave demo"
            color: Theme.text
            size: 14
            onClicked: root.model.setDemo(false)
        }
    }

    // --- connected
    PanelState {
        current: root.shown === SetupRules.BikeState.Connected

        PanelTitle {
            objectName: "connectedTitle"
            text: root.trainer.connectedName
            detail: root.trainer.firmware !== "" ? "Firmware " + root.trainer.firmware : ""
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.fineSpacing

            FigureText {
                id: wattsValue
                objectName: "wattsValue"
                text: SetupRules.wattsText(root.trainer.watts, root.model.freshPower)
                color: Theme.text
                font.family: Theme.roundedFamily
                font.pixelSize: 54
                font.weight: Font.Black
                Accessible.name: text + " watts"
            }
            RoundedText {
                anchors.baseline: wattsValue.baseline
                text: "W"
                color: Theme.textSecondary
                font.pixelSize: Theme.titleSize
                font.weight: Font.Black
            }
        }
        Hint {
            objectName: "powerHint"
            text: root.model.freshPower ? "Power is flowing." : "Pedal to send some watts."
        }
        Row {
            visible: root.trainer.roadFeelIssue !== ""
            width: parent.width
            spacing: Theme.tightSpacing

            SymbolImage {
                name: "exclamationmark.triangle.fill"
                size: 15
                color: Theme.amber
            }
            Text {
                objectName: "roadFeelIssue"
                width: parent.width - 21
                text: root.trainer.roadFeelIssue
                color: Theme.amber
                wrapMode: Text.Wrap
                font.pixelSize: Theme.emphasisSize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Hint {
            objectName: "rattleHint"
            visible: !root.trainer.roadFeelAvailable
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(440, parent.width)
            text: root.trainer.hasPrivateRoadFeel
                  ? "This app does not support this bike's private Road Feel protocol. The rattle effect stays on screen and in the sound."
                  : "This app does not support pedal rattle on this bike. The effect stays on screen and in the sound."
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.largeSpacing

            ChunkyButtonStyle {
                objectName: "rattleTest"
                visible: root.trainer.roadFeelAvailable
                text: root.model.rattleTesting ? "Rattling…" : "Test the rattle"
                symbol: "waveform.path"
                color: Theme.amber
                size: 14
                enabled: !root.model.rattleTesting && root.model.roadFeel
                onClicked: root.model.startRattleTest()
            }
            ChunkyButtonStyle {
                objectName: "unplug"
                text: "Unplug"
                symbol: "powerplug"
                color: Theme.text
                size: 14
                enabled: root.model.phase === Phase.Idle
                onClicked: root.forget()
            }
        }
    }

    // --- connecting
    PanelState {
        current: root.shown === SetupRules.BikeState.Connecting

        PanelTitle {
            objectName: "connectingTitle"
            text: "Connecting…"
            detail: root.trainer.status
        }
        BusyIndicator {
            palette.dark: Theme.text
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
        }
        ChunkyButtonStyle {
            objectName: "cancelConnect"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel"
            color: Theme.text
            size: 13
            onClicked: root.trainer.disconnect(false, "Connection canceled. Pedal and try again.")
        }
    }

    // --- searching
    PanelState {
        current: root.shown === SetupRules.BikeState.Searching

        PanelTitle {
            objectName: "searchTitle"
            text: root.trainer.savedName !== "" ? "Waiting for " + root.trainer.savedName : "Wake up your bike"
            detail: "Give the pedals a few turns."
        }
        SymbolImage {
            id: waves
            objectName: "radioWaves"
            visible: foundRows.count === 0
            anchors.horizontalCenter: parent.horizontalCenter
            height: 60
            name: "dot.radiowaves.left.and.right"
            size: 40
            color: Theme.amber
            readonly property bool animating: root.trainer.scanning && !root.reduceMotion
            SequentialAnimation on opacity {
                running: waves.animating
                loops: Animation.Infinite
                onRunningChanged: if (!running) waves.opacity = 1
                NumberAnimation { from: 1; to: 0.35; duration: 500 }
                NumberAnimation { from: 0.35; to: 1; duration: 500 }
            }
        }
        Column {
            visible: foundRows.count > 0
            width: parent.width
            spacing: Theme.smallSpacing

            Repeater {
                id: foundRows
                objectName: "foundTrainers"
                // The strongest few, in the link's order.
                model: Math.min(root.trainer.devices.length, SetupRules.foundTrainerRows)

                FoundRow {
                    required property int index
                    readonly property var device: root.trainer.devices[index]
                    objectName: "trainerRow"
                    symbol: "figure.indoor.cycle"
                    title: device.name
                    subtitle: SetupRules.distanceWords(device.rssi)
                    actionText: "Plug in"
                    onPerform: root.plugIn(device.id)
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.largeSpacing

            ChunkyButtonStyle {
                objectName: "searchAgain"
                text: root.trainer.scanning ? "Searching…" : "Search again"
                symbol: "arrow.clockwise"
                color: Theme.text
                size: 13
                enabled: !root.trainer.scanning
                onClicked: root.trainer.scan()
            }
            ChunkyButtonStyle {
                objectName: "forget"
                visible: root.trainer.savedName !== ""
                text: "Forget"
                color: Theme.text
                size: 13
                onClicked: root.forget()
            }
        }
        Hint {
            objectName: "statusLine"
            text: root.trainer.status
        }
    }
}
