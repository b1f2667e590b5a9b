// The main window's content: the lit room, the title-bar row, the banners, and the setup or the stage
// screen, which slide in and out as the controller's screen changes. Everything shown is the controller's.
import QtQuick
import QtQuick.Controls
import Glowmill

Item {
    id: root

    required property AppModel model
    // The controller's clock, for the drawn items that compare its uptimes; the system's when none.
    property ViewClock clock
    // Speaks the stage's moments (an object with announce(text)); none speaks nothing.
    property QtObject announcer
    property bool reduceMotion: false
    // Where the window's own controls overlap the content's top edge; the system title bar holds them
    // here, so nothing does unless a window says otherwise.
    property real topInset: 0

    // The Settings window is the application's, so the view only asks for it.
    signal settingsRequested()

    readonly property bool onStage: root.model.screen === AppScreen.Stage
    readonly property bool idle: root.model.phase === Phase.Idle
    readonly property bool showsRecovery: root.model.hasRecovery && root.idle && !root.model.demo
    // A critically damped spring of 0.4 s response settles in about this long.
    readonly property int switchMilliseconds: root.reduceMotion ? 0 : 450

    RoomBackdrop {
        objectName: "backdrop"
        anchors.fill: parent
        brightness: root.onStage ? root.model.displayBrightness : 0.12
        // Gentle effects drop the white flash, as reduce motion does inside the backdrop.
        hasPoof: root.model.hasPoof && !root.model.gentleEffects
        poofAt: root.model.poofAt
        reduceMotion: root.reduceMotion
        clock: root.clock
    }

    Column {
        id: content
        anchors.fill: parent

        Item {
            objectName: "titleBar"
            width: parent.width
            height: Math.max(root.topInset, 28)

            Row {
                objectName: "productMark"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.tightSpacing

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lightbulb.max.fill"
                    size: 12
                    color: Theme.amber
                }
                RoundedText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "GLOWMILL"
                    color: Theme.text
                    font.pixelSize: Theme.smallSize
                    font.weight: Font.Black
                    font.letterSpacing: 1.8
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.smallSpacing

                AbstractButton {
                    id: bikePlug
                    objectName: "bikePlug"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.onStage
                    enabled: root.idle
                    Accessible.name: bikePlugBody.title
                    Accessible.description: root.model.bikeReady ? "Connected" : "Not connected"
                    Accessible.onPressAction: if (enabled) clicked()
                    contentItem: Plug {
                        id: bikePlugBody
                        symbol: "figure.indoor.cycle"
                        title: TitleBarText.bikeTitle(root.model.demo, root.model.trainer.connectedName)
                        ready: root.model.bikeReady
                        opacity: bikePlug.enabled ? 1 : 0.5
                    }
                    onClicked: {
                        if (!root.idle)
                            return
                        root.model.setupFocus = SetupItem.Bike
                        root.model.screen = AppScreen.Setup
                    }
                }

                AbstractButton {
                    id: lampsPlug
                    objectName: "lampsPlug"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.onStage
                    enabled: root.idle
                    Accessible.name: lampsPlugBody.title
                    Accessible.description: root.model.lampsReady ? "Ready" : "Not ready"
                    Accessible.onPressAction: if (enabled) clicked()
                    contentItem: Plug {
                        id: lampsPlugBody
                        symbol: "lightbulb.2.fill"
                        title: TitleBarText.lampsTitle(root.model.demo, root.model.hueConnected,
                                                       root.model.selectedLights.length)
                        ready: root.model.lampsReady
                        opacity: lampsPlug.enabled ? 1 : 0.5
                    }
                    onClicked: root.model.openSetup(root.model.bridgeReady ? SetupItem.Lamps : SetupItem.Bridge)
                }

                AbstractButton {
                    id: demoBadge
                    objectName: "demoBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.model.demo
                    enabled: root.model.canChangeDemo
                    opacity: enabled ? 1 : 0.5
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 4
                    bottomPadding: 4
                    Accessible.name: "DEMO \u2715"
                    Accessible.description: "Leave the demo"
                    Accessible.onPressAction: if (enabled) clicked()
                    ControlTip { text: "Leave the demo" }
                    contentItem: RoundedText {
                        text: "DEMO \u2715"
                        color: Theme.textOnAccent
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.ExtraBold
                        font.letterSpacing: 1
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.amber
                    }
                    onClicked: root.model.setDemo(false)
                }

                RoundButtonStyle {
                    objectName: "settingsButton"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "slider.horizontal.3"
                    color: Theme.text
                    diameter: 24
                    Accessible.name: "Settings"
                    ControlTip { text: "Tune the generator" }
                    onClicked: root.settingsRequested()
                }
            }
        }

        Banner {
            objectName: "errorBanner"
            width: parent.width
            visible: root.model.error !== ""
            symbol: "exclamationmark.triangle.fill"
            text: root.model.error
            color: Theme.red
            onDismissed: root.model.error = ""
        }

        Item {
            objectName: "recoveryBanner"
            width: parent.width
            visible: root.showsRecovery
            implicitHeight: recoveryBody.height + 6
            height: visible ? implicitHeight : 0

            Rectangle {
                id: recoveryBody
                x: 20
                width: parent.width - 40
                height: recoveryRow.implicitHeight + 20
                radius: height / 2
                color: Theme.amberWash

                Item {
                    id: recoveryRow
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                    implicitHeight: Math.max(recoveryText.implicitHeight, recoveryButton.implicitHeight)

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Theme.regularSpacing

                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "arrow.counterclockwise.circle.fill"
                            color: Theme.amber
                        }
                        RoundedText {
                            id: recoveryText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Your lamps are still in game mode."
                            color: Theme.text
                            font.pixelSize: Theme.bodySize
                            font.weight: Font.Bold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }

                    ChunkyButtonStyle {
                        id: recoveryButton
                        objectName: "recoverButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Put them back"
                        color: Theme.amber
                        size: 12
                        filled: true
                        enabled: root.model.canRecoverLights
                        onClicked: root.model.recoverLights()
                    }
                }
            }
        }

        Item {
            id: screens
            objectName: "screens"
            width: parent.width
            height: content.height - y
            clip: true

            // The screens' Loaders build them anew each time they come back, which a bound component
            // refuses; to qmllint, the ids in an unbound component are unqualified names.
            // qmllint disable unqualified
            ScreenSlot {
                objectName: "setupScreen"
                shown: !root.onStage
                // The setup screen comes in from the leading edge, the stage from the trailing one.
                hiddenX: -width
                milliseconds: root.switchMilliseconds
                sourceComponent: SetupView {
                    model: root.model
                    clock: root.clock
                    announcer: root.announcer
                    reduceMotion: root.reduceMotion
                }
            }

            ScreenSlot {
                objectName: "stageScreen"
                shown: root.onStage
                hiddenX: width
                milliseconds: root.switchMilliseconds
                sourceComponent: StageView {
                    model: root.model
                    clock: root.clock
                    announcer: root.announcer
                    reduceMotion: root.reduceMotion
                }
            }
            // qmllint enable unqualified
        }
    }
}
