import QtQuick
import QtTest
import Glowmill

Item {
    id: top
    width: 400
    height: 200

    FigureText {
        id: figure
        font.family: Theme.roundedFamily
        font.pixelSize: 54
        font.weight: Font.Black
    }

    // The same face drawn as one plain line, for the widths the characters have on their own.
    Text {
        id: plain
        font: figure.font
    }

    TestCase {
        name: "FigureText"
        when: windowShown

        function characterWidths(text) {
            figure.text = text
            const widths = []
            for (let i = 0; i < figure.children.length; ++i) {
                const child = figure.children[i]
                if (child.character !== undefined)
                    widths.push({ character: child.character, width: child.width })
            }
            return widths
        }

        function test_digitsShareOneWidth() {
            // "1" is the narrowest figure of the face, "0" among the widest.
            plain.text = "1"
            const narrow = plain.implicitWidth
            plain.text = "0"
            verify(narrow < plain.implicitWidth, "the face has proportional figures")

            const widths = characterWidths("1108")
            compare(widths.length, 4)
            for (const w of widths)
                compare(w.width, widths[3].width)
            verify(widths[0].width >= plain.implicitWidth)
            // So a figure keeps its width as it counts.
            const wide = figure.implicitWidth
            characterWidths("8888")
            compare(figure.implicitWidth, wide)
        }

        function test_otherCharactersKeepTheirOwnWidth() {
            plain.text = ":"
            const colon = plain.implicitWidth
            const widths = characterWidths("0:15")
            compare(widths[1].character, ":")
            compare(widths[1].width, colon)
            verify(widths[1].width < widths[0].width)
            compare(figure.Accessible.name, "0:15")
        }

        function test_aLaterFontIsMeasuredAgain() {
            const before = characterWidths("42")[0].width
            figure.font.pixelSize = 108
            tryVerify(() => characterWidths("42")[0].width > 1.8 * before)
            figure.font.pixelSize = 54
        }
    }
}
