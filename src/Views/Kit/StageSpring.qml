// The stage's spring as an animation: critically damped, with `response` seconds.
import QtQuick
import Glowmill

NumberAnimation {
    property real response: StageMotion.layoutResponse

    duration: StageMotion.springLength(response)
    easing: StageMotion.spring
}
