// The updater's own window: the update a check found, with "Install and Relaunch" and "Later", the
// download's progress, the wait for the session to end, and how a check the user asked for ended.
// It shows the updater's state and hands the user's answer back; the updater decides.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Glowmill

Window {
    id: root

    required property FeedUpdater updater
    // For the postponed-install note, which the update wrapper words.
    property AppUpdates updates: null

    readonly property int shown: updater ? updater.state : UpdateState.Idle
    readonly property string release: updater ? "Glowmill " + updater.version : "Glowmill"

    readonly property string headline: {
        switch (shown) {
        case UpdateState.Checking: return "Checking for updates\u2026"
        case UpdateState.Found: return "A new version of Glowmill is available."
        case UpdateState.Downloading: return "Downloading " + release + "\u2026"
        case UpdateState.Waiting: return release + " is ready to install."
        case UpdateState.Installing: return "Installing " + release + "\u2026"
        case UpdateState.Saved: return release + " is downloaded."
        case UpdateState.UpToDate: return "You're up to date."
        case UpdateState.Failed:
            return updater.version !== "" ? "Glowmill couldn't install the update." : "Glowmill couldn't check for updates."
        }
        return ""
    }
    readonly property string detail: {
        switch (shown) {
        case UpdateState.Found:
            return updater.replacesInstall
                ? release + " (build " + updater.build + ") is ready. Glowmill puts your lights back, quits, installs it and opens again."
                : release + " (build " + updater.build + ") is ready. Glowmill was installed by your package manager, so the update is saved for you to install."
        case UpdateState.Downloading: return "Glowmill checks it against its signed description before installing it."
        case UpdateState.Waiting:
            return updates && updates.hasMessage ? updates.message : "It will be installed once Glowmill is free."
        case UpdateState.Installing: return "Glowmill puts your lights back, quits and opens again with the new version."
        case UpdateState.Saved: return updater.status + "\n" + updater.keptDownload
        case UpdateState.UpToDate: return "You have the newest version of Glowmill."
        case UpdateState.Failed: return updater.status
        }
        return ""
    }

    title: "Software Update"
    transientParent: null
    width: 480
    height: content.implicitHeight
    minimumWidth: 480
    maximumWidth: 480
    minimumHeight: content.implicitHeight
    maximumHeight: content.implicitHeight

    // The window's close button is "Later"; a check or download under way goes on without it.
    onClosing: if (updater) updater.later()

    Pane {
        id: content
        anchors.fill: parent
        padding: 20
        implicitHeight: column.implicitHeight + topPadding + bottomPadding

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: Theme.mediumSpacing

            Label {
                objectName: "updateHeadline"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                font.pointSize: 12
                font.bold: true
                text: root.headline
            }
            Label {
                objectName: "updateDetail"
                Layout.fillWidth: true
                visible: text !== ""
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                opacity: 0.8
                text: root.detail
            }
            ProgressBar {
                id: progress
                objectName: "updateProgress"
                Layout.fillWidth: true
                visible: root.shown === UpdateState.Checking || root.shown === UpdateState.Downloading
                         || root.shown === UpdateState.Installing
                indeterminate: root.shown !== UpdateState.Downloading
                value: root.updater ? root.updater.progress : 0

                // Fusion's own bar tiles an image whose texture outlives the window; this draws the
                // same fill, and a sweep while the time left is unknown.
                contentItem: Item {
                    implicitWidth: 120
                    implicitHeight: 24
                    clip: true

                    Rectangle {
                        visible: !progress.indeterminate
                        width: progress.position * parent.width
                        height: parent.height
                        radius: 2
                        color: progress.palette.highlight
                    }
                    Rectangle {
                        visible: progress.indeterminate
                        width: parent.width / 3
                        height: parent.height
                        radius: 2
                        color: progress.palette.highlight
                        NumberAnimation on x {
                            running: progress.indeterminate && progress.visible
                            from: -progress.width / 3
                            to: progress.width
                            loops: Animation.Infinite
                            duration: 1200
                        }
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 6
                spacing: Theme.smallSpacing

                Button {
                    objectName: "laterButton"
                    AccessiblePress {}
                    visible: root.shown === UpdateState.Found
                    text: "Later"
                    onClicked: root.updater.later()
                }
                Button {
                    objectName: "installButton"
                    AccessiblePress {}
                    visible: root.shown === UpdateState.Found
                    highlighted: true
                    text: root.updater && !root.updater.replacesInstall ? "Download" : "Install and Relaunch"
                    onClicked: root.updater.installUpdate()
                }
                Button {
                    objectName: "okButton"
                    AccessiblePress {}
                    visible: root.shown === UpdateState.Waiting || root.shown === UpdateState.Saved
                             || root.shown === UpdateState.UpToDate || root.shown === UpdateState.Failed
                    highlighted: true
                    text: "OK"
                    onClicked: root.updater.later()
                }
            }
        }
    }
}
