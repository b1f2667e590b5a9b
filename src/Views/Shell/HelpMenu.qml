// The Help menu: Quick Start, the information pages and the ways to reach the publisher.
import QtQuick
import QtQuick.Controls.Fusion
import Glowmill

Menu {
    id: root

    required property GlowmillApp app

    title: "Help"

    CommandItem { objectName: "quickStartItem"; text: "Quick Start"; onTriggered: root.app.openWindow("quick-start") }
    CommandItem {
        objectName: "helpItem"
        text: "Glowmill Help"
        onTriggered: root.app.openInformation("How to play")
    }
    MenuSeparator {}
    CommandItem {
        objectName: "licensesItem"
        text: "Credits & Licenses"
        onTriggered: root.app.openInformation("Credits & licenses")
    }
    CommandItem { objectName: "supportItem"; text: "Contact Support\u2026"; onTriggered: Qt.openUrlExternally(Product.support) }
    CommandItem { objectName: "websiteItem"; text: "Tallowby"; onTriggered: Qt.openUrlExternally(Product.website) }
}
