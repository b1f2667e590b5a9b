import QtQuick
import QtTest
import Glowmill

Item {
    TestCase {
        name: "Theme"

        function test_paletteAndFonts() {
            compare(Theme.amber, Qt.rgba(1.0, 0.70, 0.26, 1))
            compare(Theme.night, Qt.rgba(0.055, 0.047, 0.043, 1))
            compare(Theme.symbolFamily, "Material Design Icons")
            verify(Theme.symbol("xmark").length === 1)
            compare(Theme.symbol("no.such.symbol"), "")
        }

        function test_shakeFromQml() {
            compare(Shake.swingDegrees(0.3, 2, true), 0)
            compare(Shake.swingDegrees(0.3, 0, false), 0)
            const offset = Shake.offsetAt(0, 2, false)
            fuzzyCompare(offset.height, 3 * Math.sin(1), 1e-9)
            fuzzyCompare(Shake.swingDegrees(0.05, 1, false), 2.5 * Math.sin(23 * 0.05) + 1.0 * Math.sin(57 * 0.05), 1e-9)
        }

        function test_titleBarTexts() {
            compare(TitleBarText.lampsTitle(false, false, 3), "No bridge")
            compare(TitleBarText.lampsTitle(true, false, 1), "1 lamp")
            compare(TitleBarText.bikeTitle(false, ""), "No bike")
        }
    }
}
