// The information window's content: the header with name and version, the page picker, the chosen
// page (About, How to play, Privacy, Credits & licenses) and the publisher's line.
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Glowmill

Pane {
    id: root

    required property InformationModel information

    padding: 26

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.sectionSpacing

        RowLayout {
            spacing: Theme.wideSpacing

            Rectangle {
                implicitWidth: 64
                implicitHeight: 64
                radius: 14
                color: Theme.night
                Accessible.ignored: true

                SymbolImage {
                    anchors.centerIn: parent
                    name: "lightbulb.fill"
                    size: 40
                    color: Theme.amber
                }
            }
            ColumnLayout {
                spacing: Theme.closeSpacing

                Label {
                    text: "Glowmill"
                    textFormat: Text.PlainText
                    font.family: Theme.roundedFamily
                    font.pixelSize: 22
                    font.bold: true
                }
                Label {
                    objectName: "versionLine"
                    text: "Version " + Product.version + " (" + Product.build + ")"
                    textFormat: Text.PlainText
                    opacity: 0.7
                }
            }
            Item { Layout.fillWidth: true }
        }

        TabBar {
            id: picker
            objectName: "pagePicker"
            Layout.fillWidth: true
            Accessible.name: "Information"
            currentIndex: root.information.tab
            onCurrentIndexChanged: if (root.information.tab !== currentIndex) root.information.tab = currentIndex

            Repeater {
                model: ["About", "How to play", "Privacy", "Credits & licenses"]
                TabButton {
                    required property string modelData
                    AccessiblePress {}
                    // Doubled, or "&" would mark a mnemonic; read as it shows.
                    text: modelData.replace("&", "&&")
                    Accessible.name: modelData
                }
            }
        }

        // Made anew for each page, so that a page always opens at its top.
        Loader {
            objectName: "pageArea"
            focus: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The pages in the order of the tabs' cases, which is also the picker's order.
            sourceComponent: [aboutPage, helpPage, privacyPage, licensesPage][root.information.tab] ?? aboutPage
        }

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "\u00a9 2026 Tallowby"
            font.pointSize: Theme.footnotePoints
            opacity: 0.7
        }
    }

    component ScrolledPage: ScrollView {
        id: scrolled
        default property alias blocks: column.data
        objectName: "scrolledPage"
        contentWidth: availableWidth
        contentHeight: column.implicitHeight + 12
        // Fusion shows an as-needed bar only while it scrolls; text cut at the bottom needs it always.
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        // The bar stands beside the text, not over its ends.
        rightPadding: ScrollBar.vertical.visible ? ScrollBar.vertical.width : 0

        ColumnLayout {
            id: column
            width: scrolled.availableWidth - 8
            y: 6
            spacing: Theme.roomySpacing
        }

        // The page takes the focus as it opens (and from Tab), and then scrolls by keyboard: the arrows
        // by a line, Page Up and Page Down by a page less a line, Home and End to either end.
        focus: true
        focusPolicy: Qt.StrongFocus
        Keys.onPressed: event => event.accepted = scrollByKey(event.key)

        function scrollByKey(key: int): bool {
            const flickable = contentItem as Flickable
            const line = 40
            const last = Math.max(0, flickable.contentHeight - flickable.height)
            const steps = {
                [Qt.Key_Up]: flickable.contentY - line,
                [Qt.Key_Down]: flickable.contentY + line,
                [Qt.Key_PageUp]: flickable.contentY - (flickable.height - line),
                [Qt.Key_PageDown]: flickable.contentY + (flickable.height - line),
                [Qt.Key_Home]: 0,
                [Qt.Key_End]: last,
            }
            if (!(key in steps))
                return false
            flickable.contentY = Math.min(Math.max(steps[key], 0), last)
            return true
        }
    }

    Component {
        id: aboutPage

        ColumnLayout {
            objectName: "aboutPage"
            spacing: 0

            Item { Layout.fillHeight: true }
            // Tinted for the appearance the palette gives: the light tint on dark, the dark one on light.
            TintedDrawing {
                objectName: "publisherMark"
                visible: loaded
                source: Product.publisherMark
                // The pages' Loader builds them anew as the tab changes, which a bound component refuses; to
                // qmllint, the ids in an unbound component are unqualified names.
                // qmllint disable unqualified
                color: root.palette.window.hslLightness < 0.5 ? Theme.markOnDark : Theme.markOnLight
                // qmllint enable unqualified
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 124
                Layout.preferredHeight: 160
                Layout.margins: 80
                Accessible.role: Accessible.Graphic
                Accessible.name: "Tallowby"
            }
            Label {
                objectName: "websiteLink"
                Layout.alignment: Qt.AlignHCenter
                text: "<a href=\"" + Product.website + "\">" + Product.websiteDomain + "</a>"
                textFormat: Text.StyledText
                onLinkActivated: link => Qt.openUrlExternally(link)
                ToolTip.visible: hovered.hovered
                ToolTip.text: "Visit Tallowby"
                HoverHandler { id: hovered }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: helpPage

        ScrolledPage {
            objectName: "helpPage"

            InformationBlock {
                title: "1 \u00b7 Plug it in"
                body: "Wake your trainer by pedaling, then choose it in Bike. In Hue Bridge, select the Bridge on your local network and press its physical button. In Lamps, choose an Entertainment area or create one from a room, then select the lamps that should react."
            }
            InformationBlock {
                title: "2 \u00b7 Be the generator"
                body: "Free ride turns watts into brightness. Don't blow it asks you to stay in the green zone: too little power dims the room; too much starts a warning, then blows the lights. Start includes a three-second blackout and countdown."
            }
            InformationBlock {
                title: "3 \u00b7 Put the room back"
                body: "Pause holds a steady light. Stop restores supported starting brightness and color settings. The sun button stops and leaves selected lamps on. If a connection fails, reconnect and use Put them back to retry restoration."
            }
            InformationBlock {
                title: "Make it comfortable"
                body: "Settings lets you soften the power response, mute sound, and enable Gentle light effects to remove game flicker. The desktop's reduce-animation setting also calms the real lamps. Pedal rattle is optional and requires supported Tacx FE-C hardware; the NEO Bike Plus private Road Feel protocol is not supported."
            }
            InformationBlock {
                objectName: "keyboardBlock"
                title: "Keyboard"
                body: InformationPages.keyboard
            }
            InformationBlock {
                title: "Something isn't connecting?"
                body: "Keep the computer and Hue Bridge on the same network. Start the Bluetooth service and the Avahi service if they are not running. Stop other Hue Sync sessions. Wake the bike and check whether another app has taken its Bluetooth connection. Demo never drives real lamps or pedals."
            }
            InformationBlock {
                title: "Before reporting a problem"
                body: "Note the app version, the operating system and desktop versions, trainer and Bridge models, and the steps that caused the problem. Keep pairing keys, addresses, and personal information out of screenshots you share."
            }
            Label {
                text: "<a href=\"" + Product.support + "\">Email " + Product.supportAddress + " \u2197</a>"
                textFormat: Text.StyledText
                font.weight: Font.Medium
                onLinkActivated: link => Qt.openUrlExternally(link)
                ToolTip.visible: supportHover.hovered
                ToolTip.text: "Open a new email to Tallowby support"
                HoverHandler { id: supportHover }
            }
        }
    }

    Component {
        id: privacyPage

        ScrolledPage {
            objectName: "privacyPage"

            InformationBlock {
                title: "Local by design"
                body: "The app has no accounts, analytics, advertising, or ride uploads. Live watts are processed on your computer and are not saved as a workout history. Your selected lights receive local commands through your Hue Bridge."
            }
            InformationBlock {
                objectName: "storedBlock"
                title: "What is stored"
                body: InformationPages.whatIsStored
            }
            InformationBlock {
                title: "Updates are your choice"
                body: "Check for Updates contacts Tallowby's update server. Automatic checks are optional; updates are signed and installation requires your action. The server receives ordinary connection information such as your IP address and the updater's app/OS identification. Glowmill's updater sends no system profile with its checks. Cycling power and Hue credentials are never included."
            }
            InformationBlock {
                objectName: "removeBlock"
                title: "Remove your local data"
                body: InformationPages.removeLocalData
            }
            InformationBlock {
                title: "Publisher links"
                body: "Opening the publisher website uses your browser and that website's privacy policy. Contact Support opens a draft in your email app. No support report is sent automatically."
            }
        }
    }

    Component {
        id: licensesPage

        ScrolledPage {
            objectName: "licensesPage"

            InformationBlock {
                title: "Tallowby"
                body: "Original concept, game, interface, bulb illustration, and synthesized audio. No external music or sound samples are bundled."
            }
            InformationBlock {
                title: "Built with"
                body: "C++, Qt and Qt Quick, QCoro, QtKeychain, BlueZ, Avahi, OpenSSL, and Qt Multimedia. Automatic updates use Glowmill's own signed-feed updater, built on Qt Network and OpenSSL."
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Philips Hue and Tacx/Garmin names identify compatible hardware. This independent app is not affiliated with or endorsed by those companies."
                opacity: 0.75
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: palette.mid
            }
            TextEdit {
                objectName: "notices"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Product.notices
                font.family: "monospace"
                font.pixelSize: Theme.captionSize
                color: palette.text
            }
        }
    }
}
