/*
 * Keeps one image node for the room and adds or removes a rectangle node for the flash, both
 * placed by rectangles the caller passes in. The room node is appended first and the flash after
 * it, so the flash is painted on top.
 */
#include "Views/RoomBackdropNode.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

RoomBackdropNode::RoomBackdropNode(QQuickWindow& window) : m_window(window), m_room(window.createImageNode())
{
    m_room->setFiltering(QSGTexture::Linear);
    appendChildNode(m_room);
}

RoomBackdropNode::~RoomBackdropNode() = default;

void RoomBackdropNode::setRoom(const QImage& picture, const QRectF& rect)
{
    std::unique_ptr<QSGTexture> texture(m_window.createTextureFromImage(picture));
    m_room->setTexture(texture.get());
    m_room->setRect(rect);
    m_texture = std::move(texture); // the old texture goes only once the node no longer uses it
}

void RoomBackdropNode::setRect(const QRectF& rect)
{
    m_room->setRect(rect);
    // The flash must follow the same rectangle, but it may not exist at the moment.
    if (m_flash)
        m_flash->setRect(rect);
}

void RoomBackdropNode::setFlash(double opacity, const QRectF& rect)
{
    if (opacity <= 0) {
        if (m_flash) {
            removeChildNode(m_flash);
            delete m_flash;
            // Null records that no flash exists, so the next positive opacity builds a new node.
            m_flash = nullptr;
        }
        return;
    }
    if (!m_flash) {
        m_flash = m_window.createRectangleNode();
        appendChildNode(m_flash);
    }
    m_flash->setRect(rect);
    m_flash->setColor(QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)));
}
