/*
 * Turns a coverage mask into a tinted shadow image of the same size. The mask's bytes become
 * floats, row and column passes blur them in place, and the result, scaled by the colour's alpha,
 * is written out pixel by pixel. Nothing is kept between calls.
 */
#include "Views/Kit/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur over rows (or columns) of an alpha buffer.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool rows)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    // A copy of the line, because results overwrite `alpha` while the window still needs samples
    // it has passed.
    std::vector<float> line(length);
    const float norm = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& { return rows ? alpha[l * width + i] : alpha[i * width + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        // Samples beyond the ends count as zero but the divisor stays 2 * radius + 1, so coverage
        // fades towards the borders.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum * norm;
            const int out = i - radius;
            const int in = i + radius + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

QImage ShadowBlur::tinted(const QImage& mask, double radius, const QColor& color, bool outsideOnly)
{
    const int width = mask.width();
    const int height = mask.height();
    const double sigma = radius / 2;
    // Three boxes of half-width b have a combined variance of b² + b; this solves that for sigma².
    // Radius 8 gives sigma 4 and (√65 - 1) / 2 ≈ 3.53, so 4; radius 1 rounds to 0 and skips the
    // blur.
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
    const float r = color.redF(), g = color.greenF(), b = color.blueF(), a = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float outside = outsideOnly ? 1.0f - mask.constScanLine(y)[x] / 255.0f : 1.0f;
            const float coverage = std::clamp(alpha[y * width + x] * a * outside, 0.0f, 1.0f);
            // Premultiplied pixels need each channel scaled by coverage, which also keeps it no
            // larger than alpha.
            line[x] =
                qRgba(int(r * coverage * 255), int(g * coverage * 255), int(b * coverage * 255), int(coverage * 255));
        }
    }
    return shadow;
}
