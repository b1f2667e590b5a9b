#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

// A symbol the symbol font lacks, drawn from our own SVG (SymbolTable::picture) in one colour, as the
// font's glyphs are: every painted pixel takes `color`, keeping only the drawing's coverage, scaled to
// fit the item. Draws nothing for a name without a drawing.
class SymbolPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Whether `name` has a drawing of ours.
    Q_PROPERTY(bool available READ available NOTIFY nameChanged)

public:
    explicit SymbolPicture(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool available() const { return m_renderer.isValid(); }

    // The drawing in `color`, fitted into an image of `size` device pixels.
    QImage tinted(QSize size);

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
    QSvgRenderer m_renderer;
};
