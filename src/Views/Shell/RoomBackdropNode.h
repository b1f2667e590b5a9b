#pragma once

#include <QList>
#include <QRectF>
#include <QSGNode>

#include <memory>

class QQuickWindow;
class QSGGeometryNode;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;

// The backdrop's nodes: the room, and the flash as a white rectangle that exists only while it shows.
// Where the scene graph draws geometry (OpenGL and the other hardware backends) the room is a mesh
// coloured at its corners: the room is all soft gradients, so the colours in between are close to
// the painted ones, and a new brightness only changes its colours, where a picture would be painted,
// uploaded and sampled over the whole window at every change. Qt Quick's software renderer draws no
// geometry: there it is a picture at half the size, stretched. Lives on the render thread.
class RoomBackdropNode : public QSGNode {
public:
    explicit RoomBackdropNode(QQuickWindow& window);
    ~RoomBackdropNode() override;

    // The room at `brightness` over `rect`.
    void setRoom(double brightness, const QRectF& rect);
    // Opacity 0 removes the flash.
    void setFlash(double opacity, const QRectF& rect);

    // Where the mesh's lines cross an axis of `length` points: at the ends and around `focus`, the lamp's
    // place on that axis, where the glow is steepest, `meshNearCell` apart, further apart with the
    // distance from it (a fifth of it), at most `meshFarCell`. The colours blended between them stay
    // as close to the painted room as an even grid of 40-point cells, with a third fewer cells.
    static QList<double> meshLines(double length, double focus);
    static constexpr double meshNearCell = 24;
    static constexpr double meshFarCell = 70;

private:
    void setMesh(double brightness, const QRectF& rect);
    void setPicture(double brightness, const QRectF& rect);

    QQuickWindow& m_window;
    const bool m_drawsGeometry;
    QSGGeometryNode* m_mesh = nullptr;
    QSGImageNode* m_picture = nullptr;
    std::unique_ptr<QSGTexture> m_texture;
    QSGRectangleNode* m_flash = nullptr;
};
