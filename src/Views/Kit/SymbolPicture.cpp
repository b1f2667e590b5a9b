#include "Views/Kit/SymbolPicture.h"

#include "Views/Kit/SymbolTable.h"

SymbolPicture::SymbolPicture(QQuickItem* parent) : TintedDrawing(parent) {}

void SymbolPicture::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    // A name without a drawing leaves the source empty, so nothing is drawn.
    setSource(SymbolTable::picture(name));
    emit nameChanged();
}
