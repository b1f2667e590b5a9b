/*
 * Replaces characters one for one, so the text keeps its length and a CR LF pair becomes two
 * blanks.
 */
#include "GeneratorCore/ShownText.h"

namespace ShownText {

QString blanked(QStringView text)
{
    QString shown = text.toString();
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        // Tested by code point because Unicode files these under Other_Format, which the
        // categories below leave out.
        const bool directionControl = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        const QChar::Category category = c.category();
        if (directionControl || category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = u' ';
    }
    return shown;
}

} // namespace ShownText
