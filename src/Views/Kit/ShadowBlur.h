#pragma once

#include <QColor>
#include <QImage>

// The soft shadows' blur: a shape's coverage spread by three box passes, which approximate a Gaussian
// of sigma radius / 2 (a shadow's radius as the views give it), then painted in one colour.
class ShadowBlur {
public:
    // `mask` (Format_Alpha8) blurred by `radius` pixels and painted in `color`, premultiplied. With
    // `outsideOnly`, only where the mask does not cover: the glow around a see-through shape.
    static QImage tinted(const QImage& mask, double radius, const QColor& color, bool outsideOnly = false);
};
