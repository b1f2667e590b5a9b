// The Help menu: Quick Start, the information pages and the ways to reach the publisher.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

CommandMenu {
    id: root

    required property GlowmillApp app

    title: "&Help"

    CommandItem { objectName: "quickStartItem"; title: "Quick Start"; mnemonic: "Q"; onTriggered: root.app.openWindow("quick-start") }
    CommandItem {
        objectName: "helpItem"
        title: "Glowmill Help"
        mnemonic: "H"
        onTriggered: root.app.openInformation("How to play")
    }
    MenuSeparator {}
    CommandItem {
        objectName: "licensesItem"
        title: "Credits & Licenses"
        mnemonic: "L"
        onTriggered: root.app.openInformation("Credits & licenses")
    }
    CommandItem { objectName: "supportItem"; title: "Contact Support\u2026"; mnemonic: "C"; onTriggered: Qt.openUrlExternally(Product.support) }
    CommandItem { objectName: "websiteItem"; title: "Tallowby"; mnemonic: "T"; onTriggered: Qt.openUrlExternally(Product.website) }
}
