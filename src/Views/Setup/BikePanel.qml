// The bike's setup panel: the demo bike, the connected trainer with its power, a connection under
// way, or the search with the trainers found so far.
import QtQuick
import QtQuick.Controls
import Glowmill

Column {
    id: root

    required property AppModel model
    property bool reduceMotion: false

    readonly property var trainer: root.model.trainer
    readonly property int shown: SetupRules.bike(root.model.demo, root.trainer.connectedName !== "",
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
    spacing: 18

    Component.onCompleted: {
        if (!root.model.demo && root.trainer.connectedName === "" && !root.trainer.connecting
                && !root.trainer.scanning)
            root.trainer.scan()
    }

    // --- demo
    PanelTitle {
        visible: root.shown === SetupRules.BikeState.Demo
        text: "Demo bike"
        detail: "Leave the demo to use your real bike."
    }
    ChunkyButtonStyle {
        objectName: "leaveDemo"
        visible: root.shown === SetupRules.BikeState.Demo
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Leave demo"
        color: "white"
        size: 14
        onClicked: root.model.setDemo(false)
    }

    // --- connected
    PanelTitle {
        objectName: "connectedTitle"
        visible: root.shown === SetupRules.BikeState.Connected
        text: root.trainer.connectedName
        detail: root.trainer.firmware !== "" ? "Firmware " + root.trainer.firmware : ""
    }
    Row {
        visible: root.shown === SetupRules.BikeState.Connected
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4

        FigureText {
            id: wattsValue
            objectName: "wattsValue"
            text: SetupRules.watts(root.trainer.watts, root.model.freshPower)
            color: "white"
            font.family: Theme.roundedFamily
            font.pixelSize: 54
            font.weight: Font.Black
        }
        Text {
            anchors.baseline: wattsValue.baseline
            text: "W"
            color: Qt.rgba(1, 1, 1, 0.65)
            font.family: Theme.roundedFamily
            font.pixelSize: 20
            font.weight: Font.Black
        }
    }
    Hint {
        objectName: "powerHint"
        visible: root.shown === SetupRules.BikeState.Connected
        text: root.model.freshPower ? "Power is flowing." : "Pedal to send some watts."
    }
    Row {
        visible: root.shown === SetupRules.BikeState.Connected && root.trainer.roadFeelIssue !== ""
        width: parent.width
        spacing: 6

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
            font.pixelSize: 15
        }
    }
    Hint {
        objectName: "rattleHint"
        visible: root.shown === SetupRules.BikeState.Connected && !root.trainer.roadFeelAvailable
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(440, parent.width)
        text: root.trainer.hasPrivateRoadFeel
              ? "This app does not support this bike's private Road Feel protocol. The rattle effect stays on screen and in the sound."
              : "This app does not support pedal rattle on this bike. The effect stays on screen and in the sound."
    }
    Row {
        visible: root.shown === SetupRules.BikeState.Connected
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 14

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
            color: "white"
            size: 14
            enabled: root.model.phase === Phase.Idle
            onClicked: root.forget()
        }
    }

    // --- connecting
    PanelTitle {
        objectName: "connectingTitle"
        visible: root.shown === SetupRules.BikeState.Connecting
        text: "Connecting…"
        detail: root.trainer.status
    }
    BusyIndicator {
        palette.dark: "white"
        visible: root.shown === SetupRules.BikeState.Connecting
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
    }
    ChunkyButtonStyle {
        objectName: "cancelConnect"
        visible: root.shown === SetupRules.BikeState.Connecting
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Cancel"
        color: "white"
        size: 13
        onClicked: root.trainer.disconnect(false, "Connection canceled. Pedal and try again.")
    }

    // --- searching
    PanelTitle {
        objectName: "searchTitle"
        visible: root.shown === SetupRules.BikeState.Searching
        text: root.trainer.savedName !== "" ? "Waiting for " + root.trainer.savedName : "Wake up your bike"
        detail: "Give the pedals a few turns."
    }
    SymbolImage {
        id: waves
        objectName: "radioWaves"
        visible: root.shown === SetupRules.BikeState.Searching && foundRows.count === 0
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
        visible: root.shown === SetupRules.BikeState.Searching && foundRows.count > 0
        width: parent.width
        spacing: 8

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
                subtitle: SetupRules.distance(device.rssi)
                actionText: "Plug in"
                onPerform: root.plugIn(device.id)
            }
        }
    }
    Row {
        visible: root.shown === SetupRules.BikeState.Searching
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 14

        ChunkyButtonStyle {
            objectName: "searchAgain"
            text: root.trainer.scanning ? "Searching…" : "Search again"
            symbol: "arrow.clockwise"
            color: "white"
            size: 13
            enabled: !root.trainer.scanning
            onClicked: root.trainer.scan()
        }
        ChunkyButtonStyle {
            objectName: "forget"
            visible: root.trainer.savedName !== ""
            text: "Forget"
            color: "white"
            size: 13
            onClicked: root.forget()
        }
    }
    Hint {
        objectName: "statusLine"
        visible: root.shown === SetupRules.BikeState.Searching
        text: root.trainer.status
    }
}
