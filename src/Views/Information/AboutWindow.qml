// The information window: about, how to play, privacy, credits and licences.
import QtQuick
import Glowmill

Window {
    id: root

    required property InformationModel information

    title: "About Glowmill"
    transientParent: null
    width: 620
    height: 640
    minimumWidth: 580
    minimumHeight: 560

    AboutView {
        objectName: "aboutView"
        anchors.fill: parent
        information: root.information
    }
}
