#include "Views/Kit/SymbolPicture.h"

#include "Views/Kit/SymbolTable.h"

#include <QPainter>
#include <QQuickWindow>

SymbolPicture::SymbolPicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SymbolPicture::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    const QString file = SymbolTable::picture(name);
    // A name without a drawing leaves the renderer empty, so nothing is drawn.
    if (file.isEmpty() || !m_renderer.load(file))
        m_renderer.load(QByteArray());
    emit nameChanged();
    update();
}

void SymbolPicture::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

QImage SymbolPicture::tinted(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!m_renderer.isValid() || size.isEmpty())
        return image;
    const QSizeF drawing = QSizeF(m_renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_renderer.render(
        &painter,
        QRectF(QPointF((size.width() - drawing.width()) / 2, (size.height() - drawing.height()) / 2), drawing));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), m_color);
    return image;
}

void SymbolPicture::paint(QPainter* painter)
{
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image = tinted((size() * scale).toSize());
    image.setDevicePixelRatio(scale);
    painter->drawImage(QPointF(0, 0), image);
}
