#pragma once

#include "Views/Kit/TintedDrawing.h"

#include <QtQml/qqmlregistration.h>

// A symbol the symbol font lacks, drawn from our own SVG (SymbolTable::picture) in one colour, as the
// font's glyphs are. Draws nothing for a name without a drawing.
class SymbolPicture : public TintedDrawing {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // Whether `name` has a drawing of ours.
    Q_PROPERTY(bool available READ available NOTIFY nameChanged)

public:
    explicit SymbolPicture(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    bool available() const { return loaded(); }

signals:
    void nameChanged();

private:
    QString m_name;
};
