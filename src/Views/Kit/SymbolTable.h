#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The symbol names the screens use, mapped to glyphs of the bundled Material Design Icons font.
// The screens keep naming symbols by those names ("lightbulb.fill"); only this table knows glyphs.
class SymbolTable {
public:
    // The glyph as a one-character text for the symbol font; empty for a name the table lacks.
    static QString glyph(QStringView name);
    // Every name the table knows, in table order.
    static QStringList names();
};
