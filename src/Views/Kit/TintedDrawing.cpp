/*
 * Renders an SVG into an off-screen image and then recolours whatever it covered, so only the
 * drawing's alpha survives. The setters ignore an unchanged value, and otherwise announce the
 * change and request a repaint. paint() asks tinted() for a fresh image on every call, so no
 * tinted copy can go stale.
 */
#include "Views/Kit/TintedDrawing.h"

#include <QPainter>
#include <QQuickWindow>

TintedDrawing::TintedDrawing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TintedDrawing::setSource(const QString& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // A missing or broken drawing leaves the renderer empty, so nothing is drawn.
    if (source.isEmpty() || !m_renderer.load(source))
        m_renderer.load(QByteArray());
    emit sourceChanged();
    update();
}

void TintedDrawing::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

QImage TintedDrawing::tinted(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!m_renderer.isValid() || size.isEmpty())
        return image;
    // Fits by the tighter side: a 24 by 12 drawing in a 100 by 100 image becomes 100 by 50, drawn
    // 25 pixels down.
    const QSizeF drawing = QSizeF(m_renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_renderer.render(
        &painter,
        QRectF(QPointF((size.width() - drawing.width()) / 2, (size.height() - drawing.height()) / 2), drawing));
    // The template: the drawing's coverage, in one colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), m_color);
    return image;
}

void TintedDrawing::paint(QPainter* painter)
{
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image = tinted((size() * scale).toSize());
    // At scale 2 a 40-point item gets an 80-pixel image; this ratio makes it draw 40 points wide
    // again.
    image.setDevicePixelRatio(scale);
    painter->drawImage(QPointF(0, 0), image);
}
