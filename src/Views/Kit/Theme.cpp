/*
 * Loads the kit's fonts on construction and forwards the family and glyph lookups to KitFonts and
 * SymbolTable, storing nothing itself.
 */
#include "Views/Kit/Theme.h"

#include "Views/Kit/KitFonts.h"
#include "Views/Kit/SymbolTable.h"

Theme::Theme(QObject* parent) : QObject(parent)
{
    KitFonts::load();
}

QString Theme::roundedFamily() const
{
    return KitFonts::roundedFamily();
}

QString Theme::symbolFamily() const
{
    return KitFonts::symbolFamily();
}

QString Theme::symbol(const QString& name) const
{
    return SymbolTable::glyph(name);
}
