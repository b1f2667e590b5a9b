/*
 * Draws a line of text into a coverage mask at device resolution, has ShadowBlur blur and tint it,
 * and paints the result over the item. The setters skip values that change nothing and otherwise
 * end in one shared step that schedules the repaint and notifies QML.
 */
#include "Views/Kit/TextShadow.h"

#include "Views/Kit/ShadowBlur.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

TextShadow::TextShadow(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void TextShadow::change()
{
    update();
    emit changed();
}

void TextShadow::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    change();
}

void TextShadow::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    change();
}

void TextShadow::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    change();
}

void TextShadow::setRadius(double radius)
{
    // NaN compares unequal even to itself, so the equality test alone would let it through; a
    // rejected value leaves the old radius in place and emits nothing.
    if (radius == m_radius || !std::isfinite(radius) || radius < 0)
        return;
    m_radius = radius;
    change();
}

void TextShadow::paint(QPainter* painter)
{
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int width = int(std::ceil(this->width() * scale));
    const int height = int(std::ceil(this->height() * scale));
    // An empty mask or a clear colour would give an invisible image, so the blur is skipped.
    if (width <= 0 || height <= 0 || m_text.isEmpty() || m_color.alpha() == 0)
        return;

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::TextAntialiasing);
        shape.scale(scale, scale);
        shape.setFont(m_font);
        shape.setPen(Qt::black);
        // A Text item's first baseline lies the font's ascent below its top.
        shape.drawText(QPointF(spread(), spread() + QFontMetricsF(m_font).ascent()), m_text);
    }
    // The mask is in device pixels, so the radius is scaled to match; the target rectangle brings
    // the image back to points.
    painter->drawImage(QRectF(0, 0, this->width(), this->height()),
                       ShadowBlur::tinted(mask, m_radius * scale, m_color));
}
