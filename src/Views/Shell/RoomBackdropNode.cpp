/*
 * Keeps the room and, while it shows, the flash as child nodes. The graphics API, read once at
 * construction, decides whether setRoom() fills a vertex-coloured mesh or a stretched picture;
 * both get their colours from RoomBackdrop's static functions. The room is prepended and the flash
 * appended, and children draw in that order, so the flash lies over the room whichever was created
 * first.
 */
#include "Views/Shell/RoomBackdropNode.h"

#include "Views/Shell/RoomBackdrop.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace {

// Half the pixels of the stretched picture look the same as the whole.
constexpr double pictureScale = 0.5;
// Vertex indices are 16 bits wide.
constexpr int maximumCells = 200;

} // namespace

RoomBackdropNode::RoomBackdropNode(QQuickWindow& window)
    : m_window(window), m_drawsGeometry(window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
{}

// Defaulted here because the unique_ptr needs the complete QSGTexture to delete it. The child
// nodes are deleted by the QSGNode base.
RoomBackdropNode::~RoomBackdropNode() = default;

void RoomBackdropNode::setRoom(double brightness, const QRectF& rect)
{
    if (m_drawsGeometry)
        setMesh(brightness, rect);
    else
        setPicture(brightness, rect);
}

QList<double> RoomBackdropNode::meshLines(double length, double focus)
{
    QList<double> lines{0};
    // Written as a negation so that a NaN length ends here too.
    if (!(length > 0) || !std::isfinite(length))
        return {0, 1}; // nothing to cover: one cell
    focus = std::clamp(std::isfinite(focus) ? focus : 0, 0.0, length);
    // 24 points next to the focus, 24 + 100 / 5 = 44 at 100 points away, and 70 from 230 points
    // on.
    const auto step = [](double distance) {
        return std::clamp(meshNearCell + distance / 5, meshNearCell, meshFarCell);
    };
    // Outward from the focus both ways, then the two halves joined, the ends included.
    QList<double> before;
    // Stops short of 0, which the list already holds, so a focus at 0 adds no line twice.
    for (double x = focus; x > 0; x -= step(focus - x))
        before.prepend(x);
    lines.append(before);
    for (double x = focus + step(0); x < length; x += step(x - focus))
        lines.append(x);
    if (lines.last() < length)
        lines.append(length);
    // Vertex indices are 16 bits wide: a huge room is split evenly instead.
    if (lines.size() > maximumCells + 1) {
        // 200 cells an axis give at most 201 * 201 = 40401 vertices, within the 65536 that 16 bits
        // can number.
        lines.clear();
        for (int i = 0; i <= maximumCells; ++i)
            lines.append(length * i / maximumCells);
    }
    return lines;
}

void RoomBackdropNode::setMesh(double brightness, const QRectF& rect)
{
    const QPointF lamp = RoomBackdrop::lampPoint(rect.size());
    const QList<double> xs = meshLines(rect.width(), lamp.x());
    const QList<double> ys = meshLines(rect.height(), lamp.y());
    const int columns = int(xs.size()) - 1;
    const int rows = int(ys.size()) - 1;
    const int vertices = (columns + 1) * (rows + 1);
    const int indices = columns * rows * 6;
    if (!m_mesh) {
        m_mesh = new QSGGeometryNode;
        auto* material = new QSGVertexColorMaterial;
        // Every colour is opaque: drawn in the opaque pass, without blending.
        material->setFlag(QSGMaterial::Blending, false);
        m_mesh->setMaterial(material);
        m_mesh->setFlag(QSGNode::OwnsMaterial);
        m_mesh->setFlag(QSGNode::OwnsGeometry);
        prependChildNode(m_mesh);
    }
    QSGGeometry* geometry = m_mesh->geometry();
    const bool resized = !geometry || geometry->vertexCount() != vertices || geometry->indexCount() != indices;
    if (resized) {
        geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), vertices, indices);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        quint16* index = geometry->indexDataAsUShort();
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // Vertices are numbered row by row. With 3 columns, the cell at row 1, column 2
                // has corner 6 and below 10, giving the triangles 6, 7, 10 and 7, 11, 10.
                const auto corner = quint16(row * (columns + 1) + column);
                const auto below = quint16(corner + columns + 1);
                for (quint16 i : {corner, quint16(corner + 1), below, quint16(corner + 1), quint16(below + 1), below})
                    *index++ = i;
            }
        m_mesh->setGeometry(geometry);
    }
    QSGGeometry::ColoredPoint2D* vertex = geometry->vertexDataAsColoredPoint2D();
    for (int row = 0; row <= rows; ++row)
        for (int column = 0; column <= columns; ++column) {
            // Colours are looked up from the room's own origin; the rectangle's offset goes only
            // into the vertex position.
            const QPointF at(xs[column], ys[row]);
            const QColor colour = RoomBackdrop::roomColour(brightness, rect.size(), at);
            (vertex++)->set(float(rect.left() + at.x()), float(rect.top() + at.y()), uchar(colour.red()),
                            uchar(colour.green()), uchar(colour.blue()), 255);
        }
    // The vertices were written in place, which the renderer does not notice without this mark.
    m_mesh->markDirty(QSGNode::DirtyGeometry);
}

void RoomBackdropNode::setPicture(double brightness, const QRectF& rect)
{
    if (!m_picture) {
        m_picture = m_window.createImageNode();
        m_picture->setFiltering(QSGTexture::Linear);
        prependChildNode(m_picture);
    }
    // At a device pixel ratio of 2 this paints one pixel a point; the linear filter smooths the
    // stretch to the full rectangle.
    std::unique_ptr<QSGTexture> texture(m_window.createTextureFromImage(
        RoomBackdrop::roomPicture(brightness, rect.size(), pictureScale * m_window.effectiveDevicePixelRatio())));
    m_picture->setTexture(texture.get());
    m_picture->setRect(rect);
    m_texture = std::move(texture); // the old texture goes only once the node no longer uses it
}

void RoomBackdropNode::setFlash(double opacity, const QRectF& rect)
{
    if (opacity <= 0) {
        if (m_flash) {
            // removeChildNode() only detaches the node, so it is deleted here; the null pointer
            // lets the next flash create a new one.
            removeChildNode(m_flash);
            delete m_flash;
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
