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
    readonly property bool compact: StageRules.compact(root.height)
    // The lower column's height as its pieces will stand once they have moved, so that the bulb's
    // height is known at the change that moves them.
    readonly property real lowerHeight: lower.ready ? lower.targetHeight : StageRules.initialLowerHeight
    readonly property real bulbHeight: StageRules.bulbHeight(root.height, root.lowerHeight)
    // The bulb area's height as it shows, on its way to `bulbHeight`.
    readonly property real shownBulbHeight: bulbSpring.value
    readonly property real bulbScale: root.shownBulbHeight / 300
    readonly property bool still: root.reduceMotion || root.model.gentleEffects
    readonly property bool challenge: root.model.mode === GameMode.Challenge
    readonly property var calloutNow: StageRules.callout(root.phase, root.model.condition, root.model.mode,
                                                         root.model.brightness)
    readonly property bool blownResult: root.phase === Phase.Result && root.model.condition === Condition.Blown
    readonly property bool danger: root.phase === Phase.Running
                                   && (root.model.condition === Condition.Overload
                                       || root.model.condition === Condition.Blowing)
    readonly property int zonePercent: StageRules.zonePercent(root.model.inRange, root.model.elapsed)

    focus: true

    // The geometry moves along the spring when the phase or the game changes, and only then: a
    // change of either arms the spring until its effects have been laid out (two frames), so that
    // what follows from it moves while a resize or anything else lands at once. Under reduce motion
    // nothing is armed; the state counts as settled again when motion comes back.
    property int settledPhase: -1
    property int settledMode
    readonly property bool unsettled: root.settledPhase >= 0
                                      && (root.phase !== root.settledPhase || root.model.mode !== root.settledMode)

    function settle() {
        root.settledPhase = root.model.phase
        root.settledMode = root.model.mode
    }

    // Asked at each change of what the geometry follows; reads the controller itself, so that the
    // answer is right whichever binding runs first.
    function springs() {
        return !root.reduceMotion && root.settledPhase >= 0
               && (root.model.phase !== root.settledPhase || root.model.mode !== root.settledMode)
    }

    onReduceMotionChanged: root.settle()

    FrameAnimation {
        running: root.unsettled && !root.reduceMotion
        onTriggered: if (currentFrame >= 2) root.settle()
    }

    SpringValue {
        id: bulbSpring
        to: root.bulbHeight
        springs: root.springs
    }

    function announce(message) {
        if (message !== "" && root.announcer)
            root.announcer.announce(message)
    }

    // Return starts only when no focused control took it first, and only from the idle row's Start;
    // Ctrl+Return is the Start command. A start blacks out the lamps, so the controller checks again.
    // The root view hands on the keys that reach it from outside the stage.
    function startOnReturn(event) {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        const modifiers = event.modifiers & ~Qt.KeypadModifier
        if (modifiers === Qt.ControlModifier || (modifiers === Qt.NoModifier && controls.startShows)) {
            event.accepted = true
            root.model.start()
        }
    }
    Keys.onPressed: (event) => root.startOnReturn(event)

    // The moments spoken: a phase, a countdown number, an overload. Each only on a change.
    // The condition last seen, to speak only its changes; set once, then only by the handler.
    property int lastCondition
    Component.onCompleted: {
        root.lastCondition = root.model.condition
        root.settle()
    }
    Connections {
        target: root.model
        function onPhaseChanged() {
            // The callout of this very moment: the bound one may not have followed the phase yet.
            const said = StageRules.callout(root.model.phase, root.model.condition, root.model.mode,
                                            root.model.brightness)
            root.announce(StageRules.phaseAnnouncement(root.model.phase, root.model.statusNote, said.text,
                                                       root.model.mode, root.zonePercent).text)
        }
        function onCountdownChanged() {
            root.announce(StageRules.countdownAnnouncement(root.model.phase, root.model.countdown).text)
        }
        function onEngineChanged() {
            if (root.model.condition === root.lastCondition)
                return
            root.lastCondition = root.model.condition
            root.announce(StageRules.conditionAnnouncement(root.model.phase, root.model.condition).text)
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
                height: root.shownBulbHeight
                // Under the lower column, which follows it: the halo lights the room behind the callout
                // and the controls, never the callout itself.

                BulbView {
                    id: bulb
                    objectName: "bulb"
                    // As wide and tall as the halo around the ball, and no more: the bulb is redrawn at
                    // every change of the light. The halo spreads over what lies below the area. On whole
                    // points, so that its picture lands pixel for pixel: it is shown unfiltered.
                    x: Math.round((parent.width - width) / 2)
                    width: Math.round(Math.min(parent.width, 6.4 * radius))
                    height: Math.round(cord + 29 + 4.75 * radius)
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
                    readonly property bool shows: root.phase === Phase.Countdown || root.phase === Phase.Running
                                                  || root.phase === Phase.Paused || root.phase === Phase.Result
                    SpringValue {
                        id: hudFade
                        to: hud.shows ? 1 : 0
                        springs: root.springs
                    }
                    opacity: hudFade.value
                    visible: shows || opacity > 0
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
                        value: StageRules.clock(root.challenge ? Math.max(root.model.duration - root.model.elapsed, 0)
                                                                   : root.model.elapsed)
                    }

                    HudStat {
                        objectName: "hudRight"
                        anchors.right: parent.right
                        anchors.top: parent.top
                        alignment: Qt.AlignRight
                        title: root.challenge ? "In the zone" : "Light"
                        value: (root.challenge ? root.zonePercent : StageRules.percent(root.model.brightness)) + "%"
                        color: root.challenge ? Theme.green : Theme.glow
                    }
                }

                CountdownBadge {
                    id: badge
                    objectName: "countdownBadge"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 150 * root.bulbScale
                    counting: root.phase === Phase.Countdown
                    countdown: root.model.countdown
                    showsGo: root.model.showsGo
                    reduceMotion: root.reduceMotion
                }
            }

            Column {
                id: lower
                objectName: "lowerColumn"
                width: parent.width

                readonly property bool ready: readout.implicitHeight > 0 && controls.implicitHeight > 0
                readonly property real targetHeight: calloutBox.height + readoutBox.height + meterBox.height
                                                     + controlsBox.targetHeight + pedalBox.targetHeight

                Item {
                    id: calloutBox
                    width: parent.width
                    height: 64

                    Column {
                        id: callout
                        objectName: "callout"
                        anchors.centerIn: parent
                        spacing: Theme.hairSpacing

                        // The shake's own time: only its differences matter, and it runs only while
                        // the pedals rattle and motion is allowed, a step on each of the controller's
                        // ticks (without a clock at most 30 steps a second).
                        property real shakeTime: 0
                        readonly property size shift: Shake.offsetAt(shakeTime, root.model.rattle, root.still)
                        readonly property bool shaking: root.model.rattle !== 0 && !root.still

                        Connections {
                            target: root.clock
                            enabled: callout.shaking
                            function onTicked() { callout.shakeTime = root.clock.now() }
                        }
                        FrameAnimation {
                            id: shaker
                            property real sinceStep: 0
                            running: callout.shaking && !root.clock
                            onTriggered: {
                                sinceStep += frameTime
                                if (sinceStep >= 1 / 30) {
                                    callout.shakeTime += sinceStep
                                    sinceStep = 0
                                }
                            }
                        }

                        CalloutLine {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: root.calloutNow.text
                            color: root.danger ? Theme.text : root.calloutNow.color
                            glowColor: root.calloutNow.color
                            big: root.blownResult
                            danger: root.danger
                            fades: !root.reduceMotion
                            shift: callout.shift
                        }

                        RoundedText {
                            objectName: "statusNote"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: root.phase === Phase.Paused && root.model.statusNote !== ""
                            text: root.model.statusNote
                            color: Theme.textSecondary
                            font.pixelSize: Theme.bodySize
                            font.weight: Font.DemiBold
                        }
                    }
                }

                Item {
                    id: readoutBox
                    width: parent.width
                    height: readout.implicitHeight + 2

                    Row {
                        id: readout
                        objectName: "wattsReadout"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 2
                        spacing: Theme.tightSpacing
                        Accessible.role: Accessible.StaticText
                        Accessible.name: wattsFigure.text + " watts"

                        RollingNumber {
                            id: wattsFigure
                            objectName: "wattsFigure"
                            value: root.model.watts
                            rolls: !root.reduceMotion
                            clock: root.clock
                            color: Theme.text
                            font.family: Theme.roundedFamily
                            font.pixelSize: root.compact ? 60 : 72
                            font.weight: Font.Black
                        }

                        RoundedText {
                            anchors.baseline: wattsFigure.baseline
                            text: "W"
                            color: Theme.textSecondary
                            font.pixelSize: Theme.displaySize
                            font.weight: Font.ExtraBold
                            Accessible.ignored: true
                        }
                    }
                }

                Item {
                    id: meterBox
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
                        clock: root.clock
                        // Eased even under reduce motion: a short change of a value, not a movement. The
                        // meter eases itself, drawing only when a segment lights or goes dark; an
                        // animation here would have the window redraw every frame of the ease.
                        easeSeconds: StageMotion.meterMilliseconds / 1000
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: "Power"
                        // Spoken as the readout shows it.
                        Accessible.description: Math.round(root.model.watts) + " watts"
                    }
                }

                Item {
                    id: controlsBox
                    readonly property real targetHeight: controls.implicitHeight + 2 * (root.compact ? 12 : 20)
                    SpringValue {
                        id: controlsSpring
                        to: controlsBox.targetHeight
                        springs: root.springs
                    }
                    width: parent.width
                    height: controlsSpring.value

                    StageControls {
                        id: controls
                        objectName: "controls"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: root.compact ? 12 : 20
                        width: Math.min(760, parent.width - 64)
                        model: root.model
                        compact: root.compact
                        springs: root.springs
                    }
                }

                Item {
                    id: pedalBox
                    readonly property bool shows: root.model.demo && root.phase !== Phase.Stopping
                    readonly property real targetHeight: shows ? pedal.implicitHeight + (root.compact ? 10 : 16) : 0
                    SpringValue {
                        id: pedalHeight
                        to: pedalBox.targetHeight
                        springs: root.springs
                    }
                    SpringValue {
                        id: pedalFade
                        to: pedalBox.shows ? 1 : 0
                        springs: root.springs
                    }
                    opacity: pedalFade.value
                    visible: shows || opacity > 0
                    // A leaving pedal takes no more presses.
                    enabled: shows
                    width: parent.width
                    height: pedalHeight.value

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
