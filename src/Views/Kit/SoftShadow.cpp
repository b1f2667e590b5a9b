/*
 * Draws the blurred shape on the CPU each time the item is painted. A setter that sees a new value
 * stores it, schedules a repaint and emits the one shared signal; `paint` then rasterises the
 * rounded shape into a mask at device resolution, blurs its coverage, tints it and draws the image
 * back over the item's logical rectangle. The inset of the shape and the reach of the blur both
 * follow from the radius, so they have to change together.
 */
#include "Views/Kit/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur over rows (or columns) of an alpha buffer.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool rows)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    std::vector<float> line(length);
    const float norm = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        // Maps a position along the line to the buffer, so the same loop serves rows (step 1) and
        // columns (step `width`).
        auto at = [&](int i) -> float& { return rows ? alpha[l * width + i] : alpha[i * width + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum * norm;
            const int out = i - radius;
            const int in = i + radius + 1;
            // Slides the window by one sample: with radius 2, moving from i = 5 to 6 drops sample
            // 3 and adds sample 8. The cost per sample is thus independent of the radius.
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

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

// `spread` is derived from the radius, so the signal also tells bindings on it, such as the item's
// margins, to update.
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
    // Without a window there is no pixel ratio to ask for, so one pixel per point is used.
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int width = int(std::ceil(this->width() * scale));
    const int height = int(std::ceil(this->height() * scale));
    if (width <= 0 || height <= 0)
        return;

    QImage mask(width, height, QImage::Format_Alpha8);
    // A new QImage holds uninitialised memory; the pixels outside the shape have to start at zero
    // coverage.
    mask.fill(0);
    {
        // Lives in its own block so that painting on the mask has ended before its bytes are read
        // below.
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.scale(scale, scale);
        const QRectF body =
            QRectF(0, 0, this->width(), this->height()).adjusted(spread(), spread(), -spread(), -spread());
        // A negative corner radius means a capsule: a body of 40 by 20 gets corners of 10.
        const double corner = m_cornerRadius < 0 ? std::min(body.width(), body.height()) / 2 : m_cornerRadius;
        QPainterPath path;
        path.addRoundedRect(body, corner, corner);
        shape.fillPath(path, Qt::black);
    }

    // Three box passes approximate a Gaussian of sigma radius / 2.
    const double sigma = m_radius / 2 * scale;
    // The blur works on device pixels, hence the scaled sigma. Radius 8 at scale 2 gives sigma 8
    // and a box of 8; three passes reach 24 pixels, or 12 points, which is exactly `spread`.
    const int box = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<float> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            alpha[y * width + x] = mask.constScanLine(y)[x] / 255.0f;
    for (int pass = 0; pass < 3 && box > 0; ++pass) {
        boxBlur(alpha, width, height, box, true);
        boxBlur(alpha, width, height, box, false);
    }

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float r = m_color.redF(), g = m_color.greenF(), b = m_color.blueF(), a = m_color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Uses the unblurred mask, so a fully covered pixel becomes clear and an antialiased
            // edge pixel keeps a matching part of the glow.
            const float outside = m_hollow ? 1.0f - mask.constScanLine(y)[x] / 255.0f : 1.0f;
            // The running sum gathers float rounding errors, so the value may stray slightly
            // outside 0...1 and would not fit a channel.
            const float coverage = std::clamp(alpha[y * width + x] * a * outside, 0.0f, 1.0f);
            line[x] =
                qRgba(int(r * coverage * 255), int(g * coverage * 255), int(b * coverage * 255), int(coverage * 255));
        }
    }
    painter->drawImage(QRectF(0, 0, this->width(), this->height()), shadow);
}
