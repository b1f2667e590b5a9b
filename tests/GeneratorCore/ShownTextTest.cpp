/*
 * Checks that ShownText::blanked puts one space in place of each character that could break,
 * reorder or control a line of output, and leaves other text, accents and emoji included, as it
 * is.
 */
#include "GeneratorCore/ShownText.h"

#include <gtest/gtest.h>

namespace {

struct BlankCase {
    const char* name;
    QString text;
    QString shown;
};

void PrintTo(const BlankCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShownTextBlanked : public testing::TestWithParam<BlankCase> {};

TEST_P(ShownTextBlanked, KeepsTheLengthAndBlanksWhatWouldGarbleTheLine)
{
    EXPECT_EQ(ShownText::blanked(GetParam().text), GetParam().shown);
}

// Neighbouring characters are not merged: the carriage return and the tab become two spaces. Of an
// escape sequence only the escape character goes, and "[2J" stays as plain text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShownTextBlanked,
    testing::Values(
        BlankCase{"PlainTextStaysAsItIs", QStringLiteral("Hue Bridge \u00E9 \U0001F4A1"),
                  QStringLiteral("Hue Bridge \u00E9 \U0001F4A1")},
        BlankCase{"LineBreaksTabsAndEscapes", QStringLiteral("a\nb\r\tc\x1b[2Jd\x7f"), QStringLiteral("a b  c [2Jd ")},
        BlankCase{"NulIsBlanked", QString(QStringLiteral("a")) + QChar(u'\0') + u'b', QStringLiteral("a b")},
        BlankCase{"LineAndParagraphSeparators", QStringLiteral("a\u2028b\u2029c\u0085d"), QStringLiteral("a b c d")},
        BlankCase{"DirectionOverridesAndIsolates", QStringLiteral("\u202Ab\u202Ec\u2066d\u2069"),
                  QStringLiteral(" b c d ")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
