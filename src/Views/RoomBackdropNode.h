#pragma once

#include <QImage>
#include <QRectF>
#include <QSGNode>

#include <memory>

class QQuickWindow;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;

// The backdrop's nodes: the painted room as one texture, and the flash as a white rectangle that
// exists only while it shows. Lives on the render thread with its texture.
class RoomBackdropNode : public QSGNode {
public:
    explicit RoomBackdropNode(QQuickWindow& window);
    ~RoomBackdropNode() override;

    // A new picture of the room, stretched over `rect`.
    void setRoom(const QImage& picture, const QRectF& rect);
    void setRect(const QRectF& rect);
    // Opacity 0 removes the flash.
    void setFlash(double opacity, const QRectF& rect);

private:
    QQuickWindow& m_window;
    QSGImageNode* m_room;
    std::unique_ptr<QSGTexture> m_texture;
    QSGRectangleNode* m_flash = nullptr;
};
