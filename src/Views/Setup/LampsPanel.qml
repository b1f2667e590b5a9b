// The lamps' setup panel: the Bridge first, the room picker that makes a new Entertainment area, or
// the area and lamp chooser.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glowmill

Column {
    id: root

    required property AppModel model
    // The room picker is open although areas exist: the player asked for a new area.
    property bool creating: false
    // The room or zone picked in the room picker; empty for none.
    property string roomChoice

    readonly property bool idle: root.model.phase === Phase.Idle
    readonly property int shown: SetupRules.lampsState(root.model.demo, root.model.hueConnected,
                                                  choices.areas.length === 0, root.creating)

    width: parent ? parent.width : implicitWidth
    spacing: Theme.wideSpacing

    LampChoices {
        id: choices
        model: root.model

        // A change of the number of areas closes the picker, but not the first count, read as the
        // panel is made.
        property int areaCount: areas.length
        property bool counted: false
        onAreaCountChanged: if (counted) root.creating = false
        Component.onCompleted: counted = true
        // A room that is no longer offered is no choice: "Use this room" must not stay enabled for it.
        onChanged: root.roomChoice = choices.keptRoom(root.roomChoice)
    }

    // --- the Bridge first
    PanelState {
        current: root.shown === SetupRules.LampsState.BridgeFirst

        PanelTitle {
            objectName: "bridgeFirstTitle"
            text: "Bridge first"
            detail: "Plug in your Hue Bridge to see your lamps."
        }
        ChunkyButtonStyle {
            objectName: "goToBridge"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Go to the bridge"
            color: Theme.text
            size: 14
            onClicked: root.model.setupFocus = SetupItem.Bridge
        }
    }

    // --- room picker
    PanelState {
        current: root.shown === SetupRules.LampsState.RoomPicker

        PanelTitle {
            objectName: "roomPickerTitle"
            text: "Pick a room"
            detail: "Its lamps become your generator's lamps."
        }
        Hint {
            objectName: "noRooms"
            visible: choices.rooms.length === 0
            text: "None of your lamps can stream light effects. You need Hue color lamps for this."
        }
        Grid {
            id: roomGrid
            objectName: "roomGrid"
            visible: choices.rooms.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property real available: Math.min(640, root.width)
            columns: Math.max(1, Math.floor((available + 10) / (150 + 10)))
            readonly property real cell: Math.min(200, (available - (columns - 1) * 10) / columns)
            spacing: Theme.mediumSpacing

            Repeater {
                model: choices.rooms

                RoomTile {
                    required property var modelData
                    width: roomGrid.cell
                    name: modelData.name
                    countText: SetupRules.memberCountText(modelData.members)
                    chosen: root.roomChoice === modelData.id
                    onClicked: root.roomChoice = modelData.id
                }
            }
        }
        Row {
            visible: choices.rooms.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.largeSpacing

            ChunkyButtonStyle {
                objectName: "cancelRoom"
                visible: root.creating && choices.areas.length > 0
                text: "Cancel"
                color: Theme.text
                size: 14
                onClicked: root.creating = false
            }
            ChunkyButtonStyle {
                id: useRoom
                objectName: "useRoom"
                text: "Use this room"
                color: Theme.amber
                size: 16
                filled: true
                enabled: root.roomChoice !== "" && !root.model.hueBusy
                onClicked: if (root.roomChoice !== "") root.model.createArea(root.roomChoice)
                // While busy the spinner leads the label inside the capsule, 8 points before the text.
                leftPadding: rightPadding + (useRoomSpinner.visible ? useRoomSpinner.width + 8 : 0)

                BusyIndicator {
                    id: useRoomSpinner
                    objectName: "useRoomSpinner"
                    palette.text: Theme.text
                    x: useRoom.rightPadding
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    visible: root.model.hueBusy
                    running: visible
                }
            }
        }
        Hint {
            objectName: "roomMessage"
            visible: root.model.hueMessage !== ""
            text: root.model.hueMessage
        }
    }

    // --- area and lamp chooser
    PanelState {
        current: root.shown === SetupRules.LampsState.Chooser

        PanelTitle {
            objectName: "chooserTitle"
            text: "Which lamps glow?"
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.regularSpacing

            ComboBox {
                id: areaPicker
                objectName: "areaPicker"
                AccessiblePress {}
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(350, Math.max(200, implicitWidth))
                model: choices.areas
                textRole: "name"
                valueRole: "id"
                currentIndex: choices.areas.findIndex(area => area.id === root.model.areaID)
                displayText: currentIndex >= 0 ? currentText : ""
                enabled: root.idle
                Accessible.name: "Entertainment area"
                indicator: Text {
                    x: areaPicker.width - width - 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "▾"
                    color: areaPicker.palette.buttonText
                    font.pixelSize: Theme.labelSize
                }
                onActivated: index => root.model.chooseArea(choices.areas[index].id)
                // The style's entry, which a screen reader's press also chooses.
                delegate: MenuItem {
                    required property var modelData
                    required property int index
                    AccessiblePress {}
                    width: ListView.view.width
                    text: modelData.name
                    palette.text: areaPicker.palette.text
                    palette.highlightedText: areaPicker.palette.highlightedText
                    font.weight: areaPicker.currentIndex === index ? Font.DemiBold : Font.Normal
                    highlighted: areaPicker.highlightedIndex === index
                    hoverEnabled: areaPicker.hoverEnabled
                }
            }
            ChunkyButtonStyle {
                objectName: "fromRoom"
                visible: !root.model.demo
                anchors.verticalCenter: parent.verticalCenter
                text: "From a room"
                symbol: "plus"
                color: Theme.text
                size: 12
                enabled: root.idle && !root.model.hueBusy
                onClicked: {
                    root.roomChoice = ""
                    root.creating = true
                }
            }
            RoundButtonStyle {
                objectName: "refresh"
                visible: !root.model.demo
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.clockwise"
                color: Theme.text
                diameter: 30
                enabled: !root.model.hueBusy && root.idle
                ToolTip.visible: hovered
                ToolTip.text: "Reload lamps from the Bridge"
                Accessible.name: "Refresh lamps"
                onClicked: root.model.refreshHue()
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.wideSpacing

            Label {
                objectName: "selectedCount"
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.selectedLights.length + " selected"
                color: Theme.textMuted
                font.pixelSize: Theme.emphasisSize
            }
            Button {
                objectName: "selectAll"
                AccessiblePress {}
                text: "Select all"
                enabled: root.idle && choices.lamps.length > 0
                onClicked: choices.selectAll()
            }
            Button {
                objectName: "clear"
                AccessiblePress {}
                text: "Clear"
                enabled: root.idle && root.model.selectedLights.length > 0
                onClicked: choices.clear()
            }
        }
        Grid {
            id: lampGrid
            objectName: "lampGrid"
            anchors.horizontalCenter: parent.horizontalCenter
            columns: SetupRules.lampColumns(choices.lamps.length)
            spacing: Theme.mediumSpacing

            Repeater {
                model: choices.lamps

                LampTile {
                    required property var modelData
                    width: 132
                    name: modelData.name
                    symbol: modelData.symbol
                    selected: root.model.selectedLights.indexOf(modelData.id) >= 0
                    enabled: root.idle
                    onClicked: root.model.toggleLight(modelData.id)
                }
            }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(540, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Only selected lamps react. Other lamps inside this area are held near their starting appearance while you play."
            color: Theme.textMuted
            font.pixelSize: Theme.smallSize
        }
        Hint {
            objectName: "busyArea"
            visible: choices.areaActive && root.idle
            text: "Another app is syncing this area right now. Stop it before you start."
        }
    }
}
