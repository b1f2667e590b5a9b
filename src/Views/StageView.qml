// The play screen: the bulb with its HUD and countdown badge, then the callout, the watts readout, the
// power meter, the controls and, in the demo, the demo pedal. It keeps no game state: it draws the
// controller and speaks its moments for screen-reader users.
import QtQuick
import QtQuick.Controls
import Glowmill

FocusScope {
    id: root

    required property AppModel model
    // The controller's clock, for the bulb's blow-out; without one the system's steady clock.
    property ViewClock clock
    // Speaks the stage's moments (an object with announce(text)); none speaks nothing.
    property QtObject announcer
    property bool reduceMotion: false

    readonly property int phase: root.model.phase
    readonly property bool compact: StageRules.isCompact(root.height)
    readonly property real lowerHeight: lower.implicitHeight > 0 ? lower.implicitHeight : StageRules.initialLowerHeight
    readonly property real bulbHeight: StageRules.bulbAreaHeight(root.height, root.lowerHeight)
    readonly property real bulbScale: root.bulbHeight / 300
    readonly property bool still: root.reduceMotion || root.model.gentleEffects
    readonly property bool challenge: root.model.mode === "challenge"
    readonly property string calloutText: StageRules.calloutText(root.phase, root.model.condition, root.model.mode,
                                                                 root.model.brightness)
    readonly property color calloutColor: StageRules.calloutColor(root.phase, root.model.condition, root.model.mode,
                                                                  root.model.brightness)
    readonly property bool blownResult: root.phase === Phase.Result && root.model.condition === "blown"
    readonly property bool danger: root.phase === Phase.Running
                                   && (root.model.condition === "overload" || root.model.condition === "blowing")
    readonly property int zonePercent: StageRules.zone(root.model.inRange, root.model.elapsed)

    focus: true

    function announce(message) {
        if (message !== "" && root.announcer)
            root.announcer.announce(message)
    }

    // Return starts only when no focused control took it first, and only from the idle row's Start;
    // Ctrl+Return is the Start command. A start blacks out the lamps, so the controller checks again.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        const modifiers = event.modifiers & ~Qt.KeypadModifier
        if (modifiers === Qt.ControlModifier || (modifiers === Qt.NoModifier && controls.startShows)) {
            event.accepted = true
            root.model.start()
        }
    }

    // The moments spoken: a phase, a countdown number, an overload. Each only on a change.
    // The condition last seen, to speak only its changes; set once, then only by the handler.
    property string lastCondition
    Component.onCompleted: root.lastCondition = root.model.condition
    Connections {
        target: root.model
        function onPhaseChanged() {
            root.announce(StageRules.phaseMessage(root.model.phase, root.model.statusNote, root.model.condition,
                                                  root.model.mode, root.model.brightness, root.zonePercent))
        }
        function onCountdownChanged() {
            root.announce(StageRules.countdownMessage(root.model.phase, root.model.countdown))
        }
        function onEngineChanged() {
            if (root.model.condition === root.lastCondition)
                return
            root.lastCondition = root.model.condition
            root.announce(StageRules.conditionMessage(root.model.phase, root.model.condition))
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: content
            width: flick.width

            Item {
                id: bulbArea
                objectName: "bulbArea"
                width: parent.width
                height: root.bulbHeight
                z: 1

                BulbView {
                    id: bulb
                    objectName: "bulb"
                    // As wide and tall as the halo around the ball, and no more: the bulb is redrawn at
                    // every change of the light. The halo spreads over what lies below the area.
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 6.4 * radius)
                    height: cord + 29 + 4.75 * radius
                    brightness: root.model.displayBrightness
                    blown: root.blownResult
                    hasPoof: !root.still && root.model.hasPoof
                    poofAt: root.model.poofAt
                    rattle: root.still ? 0 : root.model.rattle
                    cord: 70 * root.bulbScale
                    radius: 70 * root.bulbScale
                    reduceMotion: root.reduceMotion
                    clock: root.clock
                    Accessible.role: Accessible.Graphic
                    Accessible.name: bulb.accessibleName
                    Accessible.description: bulb.accessibleValue
                }

                Item {
                    id: hud
                    objectName: "hud"
                    visible: root.phase === Phase.Countdown || root.phase === Phase.Running
                             || root.phase === Phase.Paused || root.phase === Phase.Result
                    anchors.fill: parent
                    anchors.leftMargin: 36
                    anchors.rightMargin: 36
                    anchors.topMargin: 20

                    HudStat {
                        objectName: "hudLeft"
                        anchors.left: parent.left
                        anchors.top: parent.top
                        alignment: Qt.AlignLeft
                        title: root.challenge ? "Time left" : "Time"
                        value: StageRules.clockText(root.challenge ? Math.max(root.model.duration - root.model.elapsed, 0)
                                                                   : root.model.elapsed)
                    }

                    HudStat {
                        objectName: "hudRight"
                        anchors.right: parent.right
                        anchors.top: parent.top
                        alignment: Qt.AlignRight
                        title: root.challenge ? "In the zone" : "Light"
                        value: (root.challenge ? root.zonePercent : StageRules.percentOf(root.model.brightness)) + "%"
                        color: root.challenge ? Theme.green : Theme.glow
                    }
                }

                Text {
                    id: badge
                    objectName: "countdownBadge"
                    readonly property bool counting: root.phase === Phase.Countdown
                    visible: counting || root.model.showsGo
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 150 * root.bulbScale
                    text: counting ? String(root.model.countdown) : "GO!"
                    color: counting ? "white" : Theme.green
                    font.family: Theme.roundedFamily
                    font.pixelSize: counting ? 76 : 60
                    font.weight: Font.Black
                    style: Text.Outline
                    styleColor: Qt.rgba(0, 0, 0, 0.35)

                    // Each new number and the "GO!" come in afresh.
                    onTextChanged: if (visible) arrival.restart()
                    onVisibleChanged: if (visible) arrival.restart()
                    ParallelAnimation {
                        id: arrival
                        NumberAnimation {
                            target: badge; property: "opacity"; from: 0; to: 1; duration: 300
                        }
                        NumberAnimation {
                            target: badge; property: "scale"; from: root.reduceMotion ? 1 : 1.8; to: 1
                            duration: 300; easing.type: Easing.OutCubic
                        }
                    }
                }
            }

            Column {
                id: lower
                objectName: "lowerColumn"
                width: parent.width

                Item {
                    width: parent.width
                    height: 64

                    Column {
                        id: callout
                        objectName: "callout"
                        anchors.centerIn: parent
                        spacing: 2

                        // The shake's own time: only its differences matter, and it runs only while
                        // the pedals rattle and motion is allowed, at most 30 steps a second.
                        property real shakeTime: 0
                        readonly property size shift: Shake.offsetAt(shakeTime, root.model.rattle, root.still)

                        FrameAnimation {
                            id: shaker
                            property real sinceStep: 0
                            running: root.model.rattle !== 0 && !root.still
                            onTriggered: {
                                sinceStep += frameTime
                                if (sinceStep >= 1 / 30) {
                                    callout.shakeTime += sinceStep
                                    sinceStep = 0
                                }
                            }
                        }

                        Text {
                            objectName: "calloutText"
                            anchors.horizontalCenter: parent.horizontalCenter
                            transform: Translate { x: callout.shift.width; y: callout.shift.height }
                            text: root.calloutText
                            color: root.danger ? "white" : root.calloutColor
                            font.family: Theme.roundedFamily
                            font.capitalization: Font.AllUppercase
                            font.pixelSize: root.blownResult ? 52 : 34
                            font.letterSpacing: root.blownResult ? 6 : 2
                            font.weight: Font.Black
                            style: root.danger ? Text.Raised : Text.Normal
                            styleColor: Qt.rgba(0, 0, 0, 0.85)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: root.calloutText
                        }

                        Text {
                            objectName: "statusNote"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: root.phase === Phase.Paused && root.model.statusNote !== ""
                            text: root.model.statusNote
                            color: Qt.rgba(1, 1, 1, 0.65)
                            font.family: Theme.roundedFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: readout.implicitHeight + 2

                    Row {
                        id: readout
                        objectName: "wattsReadout"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 2
                        spacing: 6
                        Accessible.role: Accessible.StaticText
                        Accessible.name: wattsFigure.text + " watts"

                        Text {
                            id: wattsFigure
                            objectName: "wattsFigure"
                            text: String(Math.round(root.model.watts))
                            color: "white"
                            font.family: Theme.roundedFamily
                            font.pixelSize: root.compact ? 60 : 72
                            font.weight: Font.Black
                            Accessible.ignored: true
                        }

                        Text {
                            anchors.baseline: wattsFigure.baseline
                            text: "W"
                            color: Qt.rgba(1, 1, 1, 0.65)
                            font.family: Theme.roundedFamily
                            font.pixelSize: 26
                            font.weight: Font.ExtraBold
                            Accessible.ignored: true
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: meter.height + (root.compact ? 8 : 14)

                    PowerMeter {
                        id: meter
                        objectName: "powerMeter"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: root.compact ? 8 : 14
                        width: Math.min(640, parent.width - 80)
                        height: implicitHeight
                        mode: root.model.mode
                        fullWatts: root.model.fullWatts
                        lowerWatts: root.model.lowerWatts
                        upperWatts: root.model.upperWatts
                        segments: 44
                        watts: root.model.watts
                        Behavior on watts {
                            NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
                        }
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: "Power"
                        // Spoken as the readout shows it.
                        Accessible.description: Math.round(root.model.watts) + " watts"
                    }
                }

                Item {
                    width: parent.width
                    height: controls.implicitHeight + 2 * (root.compact ? 12 : 20)

                    StageControls {
                        id: controls
                        objectName: "controls"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: root.compact ? 12 : 20
                        width: Math.min(760, parent.width - 64)
                        model: root.model
                        compact: root.compact
                    }
                }

                Item {
                    readonly property bool shows: root.model.demo && root.phase !== Phase.Stopping
                    visible: shows
                    width: parent.width
                    height: shows ? pedal.implicitHeight + (root.compact ? 10 : 16) : 0

                    DemoPedal {
                        id: pedal
                        objectName: "demoPedal"
                        anchors.horizontalCenter: parent.horizontalCenter
                        model: root.model
                    }
                }
            }
        }
    }
}
