// A line of the kit's rounded face; each use sets its size and weight.
import QtQuick
import Glowmill

Text {
    font.family: Theme.roundedFamily
}
