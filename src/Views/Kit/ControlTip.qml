// A game control's tooltip: shown once the pointer has rested on the control a moment.
import QtQuick
import QtQuick.Controls
import Glowmill

ToolTip {
    visible: parent ? parent.hovered : false
    delay: Theme.toolTipDelay
}
