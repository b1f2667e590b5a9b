#include "Views/Kit/SoftShadow.h"

#include "Views/Kit/ShadowBlur.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void SoftShadow::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit changed();
}

void SoftShadow::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    emit changed();
}

void SoftShadow::setCornerRadius(double cornerRadius)
{
    if (cornerRadius == m_cornerRadius)
        return;
    m_cornerRadius = cornerRadius;
    update();
    emit changed();
}

void SoftShadow::setHollow(bool hollow)
{
    if (hollow == m_hollow)
        return;
    m_hollow = hollow;
    update();
    emit changed();
}

void SoftShadow::paint(QPainter* painter)
{
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int width = int(std::ceil(this->width() * scale));
    const int height = int(std::ceil(this->height() * scale));
    if (width <= 0 || height <= 0)
        return;

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.scale(scale, scale);
        const QRectF body =
            QRectF(0, 0, this->width(), this->height()).adjusted(spread(), spread(), -spread(), -spread());
        const double corner = m_cornerRadius < 0 ? std::min(body.width(), body.height()) / 2 : m_cornerRadius;
        QPainterPath path;
        path.addRoundedRect(body, corner, corner);
        shape.fillPath(path, Qt::black);
    }

    painter->drawImage(QRectF(0, 0, this->width(), this->height()),
                       ShadowBlur::tinted(mask, m_radius * scale, m_color, m_hollow));
}
