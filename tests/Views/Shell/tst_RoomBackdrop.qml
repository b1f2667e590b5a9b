import QtQuick
import QtTest
import Glowmill

Item {
    width: 300
    height: 200

    MouseArea {
        id: below
        anchors.fill: parent
        property int clicks: 0
        onClicked: clicks += 1
    }

    RoomBackdrop {
        id: backdrop
        anchors.fill: parent
        brightness: 0.5
    }

    TestCase {
        name: "RoomBackdrop"
        when: windowShown

        function test_takesNoClicks() {
            mouseClick(backdrop, 150, 100)
            compare(below.clicks, 1)
        }

        function test_clampsWhatItIsGiven() {
            backdrop.brightness = 4
            compare(backdrop.brightness, 1)
            backdrop.brightness = -1
            compare(backdrop.brightness, 0)
            backdrop.brightness = NaN
            compare(backdrop.brightness, 0)
        }
    }
}
