#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

// A drawing of ours (an SVG) used as a template, as the symbol font's glyphs and the publisher mark
// are: every painted pixel takes `color`, keeping only the drawing's coverage, scaled to fit the item
// and centred. Draws nothing without a drawing.
class TintedDrawing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Whether `source` held a drawing.
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)

public:
    explicit TintedDrawing(QQuickItem* parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString& source);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool loaded() const { return m_renderer.isValid(); }

    // The drawing in `color`, fitted into an image of `size` device pixels.
    QImage tinted(QSize size);

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void colorChanged();

private:
    QString m_source;
    QColor m_color = Qt::black;
    QSvgRenderer m_renderer;
};
