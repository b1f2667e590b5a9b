// The stage's controls under the power meter: one row per session phase. Every button calls one
// operation of the controller, which re-checks it; every value shown is the controller's.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glowmill

Item {
    id: root

    required property AppModel model
    property bool compact: false
    // Asked at each change whether it moves along the stage's spring (the stage's rule); never here alone.
    property var springs: () => false

    readonly property int phase: root.model.phase
    readonly property bool challenge: root.model.mode === GameMode.Challenge
    readonly property bool blown: root.model.condition === Condition.Blown
    // The Start button shows: idle with nothing blocking the start.
    readonly property bool startShows: root.phase === Phase.Idle && !root.model.hasBlocker

    implicitHeight: rows.implicitHeight
    implicitWidth: rows.implicitWidth

    component Spinner: BusyIndicator {
        objectName: "spinner"
        implicitWidth: 32
        implicitHeight: 32
        palette.text: Theme.text
        running: visible
    }

    component StopPair: Row {
        readonly property Item stop: stopButton
        spacing: Theme.mediumSpacing

        ChunkyButtonStyle {
            id: stopButton
            objectName: "stopButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Stop"
            symbol: "stop.fill"
            color: Theme.red
            size: 17
            ControlTip { text: "End the game and restore your lights (Ctrl+Esc)" }
            onClicked: root.model.stop(false)
        }

        SunButton {}
    }

    // Rows, and the game's steppers, fade in as they come and out as they go. One on its way out stays
    // on screen a moment but takes no presses or keys: its catcher lies over it, under the one coming in.
    component FadingRow: Row {
        id: fading
        required property bool shows
        SpringValue { id: rowFade; to: fading.shows ? 1 : 0; springs: root.springs }
        opacity: rowFade.value
        visible: shows || opacity > 0
        z: shows ? 1 : 0
    }

    component FadingColumn: Column {
        id: fading
        required property bool shows
        SpringValue { id: columnFade; to: fading.shows ? 1 : 0; springs: root.springs }
        opacity: columnFade.value
        visible: shows || opacity > 0
        z: shows ? 1 : 0
    }

    component Catcher: LeavingGate {
        x: over.x
        y: over.y
        width: over.width
        height: over.height
        leaving: over.visible && !over.shows
        z: 0.5
    }

    component SunButton: RoundButtonStyle {
        objectName: "sunButton"
        anchors.verticalCenter: parent.verticalCenter
        symbol: "sun.max.fill"
        color: Theme.glow
        diameter: 46
        Accessible.name: "Stop and turn lights on"
        ControlTip { text: "End the game and leave the selected lamps on (Ctrl+.)" }
        onClicked: root.model.stop(true)
    }

    // The control that takes the place of the one that had the focus, as the row changes with the phase
    // or a button turns off: Start's is Pause (or Cancel while the lamps are wired up), Stop's is Start
    // once the lamps are back.
    function focusTaker() {
        switch (root.phase) {
        case Phase.Idle:
            if (root.startShows ? startButton.enabled : blockerButton.enabled)
                return root.startShows ? startButton : blockerButton
            return root.challenge ? challengeTile : freeTile
        case Phase.Starting:
            return cancelButton
        case Phase.Countdown:
        case Phase.Running:
            return pauseButton
        case Phase.Paused:
            return resumeButton
        case Phase.Result:
            return againButton.enabled ? againButton : resultStops.stop
        default:
            return null
        }
    }

    FocusHandoff {
        id: handoff
        area: rows
        next: root.focusTaker
    }
    onPhaseChanged: handoff.check()
    onStartShowsChanged: handoff.check()

    Item {
        id: rows
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        // Only the phase's row shows; the others take no room.
        implicitHeight: Math.max(...[idleRow, startingRow, playingRow, pausedRow, resultRow, stoppingRow]
                                 .map((row) => row.shows ? row.implicitHeight : 0))

        FadingColumn {
            id: idleRow
            objectName: "idleRow"
            shows: root.phase === Phase.Idle
            width: parent.width
            spacing: root.compact ? 14 : 22

            Row {
                width: parent.width
                spacing: Theme.wideSpacing

                ModeTile {
                    id: freeTile
                    objectName: "freeTile"
                    width: (parent.width - 16) / 2
                    title: "Free ride"
                    tagline: "More watts, more light"
                    symbol: "bolt.fill"
                    color: Theme.amber
                    selected: !root.challenge
                    springs: root.springs
                    onClicked: root.model.mode = GameMode.FreeRide
                }

                ModeTile {
                    id: challengeTile
                    objectName: "challengeTile"
                    width: (parent.width - 16) / 2
                    title: "Don't blow it"
                    tagline: "Stay in the zone or it blows"
                    symbol: "flame.fill"
                    color: Theme.red
                    selected: root.challenge
                    springs: root.springs
                    onClicked: root.model.mode = GameMode.Challenge
                }
            }

            Item {
                width: parent.width
                height: 70

                FadingRow {
                    id: freeGoals
                    shows: !root.challenge
                    anchors.centerIn: parent

                    Nudger {
                        objectName: "fullNudger"
                        label: "Full light at"
                        value: root.model.fullWatts
                        step: 10
                        lower: StageRules.fullWattsRange.lower
                        upper: StageRules.fullWattsRange.upper
                        unit: "W"
                        color: Theme.amber
                        onMoved: (value) => root.model.fullWatts = value
                    }
                }

                FadingRow {
                    id: challengeGoals
                    shows: root.challenge
                    anchors.centerIn: parent
                    spacing: 34

                    Nudger {
                        objectName: "lowerNudger"
                        label: "Zone from"
                        value: root.model.lowerWatts
                        step: 5
                        lower: StageRules.lowerWattsRange(root.model.upperWatts).lower
                        upper: StageRules.lowerWattsRange(root.model.upperWatts).upper
                        unit: "W"
                        color: Theme.green
                        onMoved: (value) => root.model.lowerWatts = value
                    }

                    Nudger {
                        objectName: "upperNudger"
                        label: "Poof above"
                        value: root.model.upperWatts
                        step: 5
                        lower: StageRules.upperWattsRange(root.model.lowerWatts).lower
                        upper: StageRules.upperWattsRange(root.model.lowerWatts).upper
                        unit: "W"
                        color: Theme.red
                        onMoved: (value) => root.model.upperWatts = value
                    }

                    Nudger {
                        objectName: "durationNudger"
                        label: "Round"
                        value: root.model.duration
                        step: 15
                        lower: StageRules.durationRange.lower
                        upper: StageRules.durationRange.upper
                        unit: "s"
                        color: Theme.text
                        onMoved: (value) => root.model.duration = value
                    }
                }

                Catcher { over: freeGoals }
                Catcher { over: challengeGoals }
            }

            ChunkyButtonStyle {
                id: blockerButton
                objectName: "blockerButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.model.hasBlocker
                text: root.model.blockerText
                symbol: root.model.hasBlockerItem ? "powerplug.fill"
                      : root.model.hasRecovery ? "arrow.counterclockwise" : "figure.indoor.cycle"
                color: Theme.text
                size: 20
                // A restore follows the same rule as the banner's "Put them back".
                enabled: root.model.hasBlockerItem || root.model.canRecoverLights
                onClicked: {
                    if (root.model.hasBlockerItem)
                        root.model.openSetup(root.model.blockerItem)
                    else if (root.model.hasRecovery)
                        root.model.recoverLights()
                }
            }

            ChunkyButtonStyle {
                id: startButton
                objectName: "startButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !root.model.hasBlocker
                text: "Start"
                symbol: "bolt.fill"
                color: Theme.amber
                size: 26
                filled: true
                // As the menu's Start: a start blacks out the lamps, so only when it can run.
                enabled: root.model.canStart
                onEnabledChanged: handoff.check()
                ControlTip { text: "Start the game after a three-second countdown" }
                onClicked: root.model.start()
            }
        }

        FadingRow {
            id: startingRow
            objectName: "startingRow"
            shows: root.phase === Phase.Starting
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.regularSpacing

            Spinner { anchors.verticalCenter: parent.verticalCenter }

            ChunkyButtonStyle {
                id: cancelButton
                objectName: "cancelButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                color: Theme.text
                size: 14
                ControlTip { text: "Cancel the start and restore your lights" }
                onClicked: root.model.stop(false)
            }

            SunButton {}
        }

        FadingRow {
            id: playingRow
            objectName: "playingRow"
            shows: root.phase === Phase.Countdown || root.phase === Phase.Running
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.sectionSpacing

            ChunkyButtonStyle {
                id: pauseButton
                objectName: "pauseButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Pause"
                symbol: "pause.fill"
                color: Theme.text
                size: 17
                ControlTip { text: "Pause the game and hold the lights steady (Ctrl+P)" }
                onClicked: root.model.pause()
            }

            StopPair { anchors.verticalCenter: parent.verticalCenter }
        }

        FadingRow {
            id: pausedRow
            objectName: "pausedRow"
            shows: root.phase === Phase.Paused
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.sectionSpacing

            ChunkyButtonStyle {
                id: resumeButton
                objectName: "resumeButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Resume"
                symbol: "play.fill"
                color: Theme.green
                size: 20
                filled: true
                ControlTip { text: "Resume the game (Ctrl+P)" }
                onClicked: root.model.resume()
            }

            StopPair { anchors.verticalCenter: parent.verticalCenter }
        }

        FadingColumn {
            id: resultRow
            objectName: "resultRow"
            shows: root.phase === Phase.Result
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.groupSpacing

            Row {
                objectName: "resultFigures"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.challenge
                spacing: 40

                HudStat {
                    objectName: "zoneFigure"
                    title: "In the zone"
                    value: StageRules.zonePercent(root.model.inRange, root.model.elapsed) + "%"
                    color: Theme.green
                }

                HudStat {
                    objectName: "streakFigure"
                    title: "Best streak"
                    value: StageRules.bestStreakText(root.model.bestStreak)
                }

                HudStat {
                    objectName: "lastedFigure"
                    title: StageRules.lastedTitle(root.model.condition)
                    value: StageRules.clock(root.model.elapsed)
                    color: root.blown ? Theme.red : Theme.text
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.sectionSpacing

                ChunkyButtonStyle {
                    id: againButton
                    objectName: "againButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: StageRules.againTitle(root.model.condition)
                    symbol: "arrow.counterclockwise"
                    color: Theme.amber
                    size: 20
                    filled: true
                    enabled: root.model.freshPower
                    onEnabledChanged: handoff.check()
                    ControlTip { text: "Start a new round" }
                    onClicked: root.model.playAgain()
                }

                StopPair {
                    id: resultStops
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        FadingRow {
            id: stoppingRow
            objectName: "stoppingRow"
            shows: root.phase === Phase.Stopping
            anchors.horizontalCenter: parent.horizontalCenter

            Spinner {}
        }

        Catcher { over: idleRow }
        Catcher { over: startingRow }
        Catcher { over: playingRow }
        Catcher { over: pausedRow }
        Catcher { over: resultRow }
        Catcher { over: stoppingRow }
    }
}
