// One state of a setup panel: its pieces, stacked with the panel's spacing, shown only in that state.
import QtQuick

Column {
    required property bool current

    width: parent ? parent.width : implicitWidth
    spacing: parent ? parent.spacing : 0
    visible: current
}
