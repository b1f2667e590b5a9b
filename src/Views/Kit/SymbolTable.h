#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The symbol names the screens use, mapped to glyphs of the bundled Material Design Icons font, or to
// drawings of our own where the font has no fitting glyph. The screens keep naming symbols by those
// names ("lightbulb.fill"); only this table knows glyphs and drawings.
class SymbolTable {
public:
    // The glyph as a one-character text for the symbol font; empty for a name the table lacks.
    static QString glyph(QStringView name);
    // The resource path of our own drawing (SVG) for a name the font lacks; empty otherwise.
    static QString picture(QStringView name);
    // Every name the table knows, in table order.
    static QStringList names();
};
