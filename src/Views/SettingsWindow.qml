// The Settings window, a fixed 560 by 700.
import QtQuick
import Glowmill

Window {
    id: root

    required property AppModel model
    required property InformationModel information

    title: "Settings"
    transientParent: null
    width: 560
    height: 700
    minimumWidth: 560
    maximumWidth: 560
    minimumHeight: 700
    maximumHeight: 700
    color: Theme.night

    Placeholder {
        anchors.fill: parent
        text: "The settings go here."
    }
}
