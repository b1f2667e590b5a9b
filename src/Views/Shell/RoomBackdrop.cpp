#include "Views/Shell/RoomBackdrop.h"

#include "Views/Kit/Theme.h"
#include "Views/Shell/RoomBackdropNode.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// The layers of the room, drawn in this order over the night: the wall, lit by the light; the warm
// glow from the lamp's place, centred and 22 % down; the vignette around the centre. Lengths are in
// points, whatever the window's size.
double wallOpacity(double b)
{
    return 0.1 + 0.55 * b;
}

constexpr double glowFocalRadius = 20;

double glowRadius(double b)
{
    return 520 + 380 * b;
}

double glowInnerOpacity(double b)
{
    return 0.05 + 0.4 * b;
}

double glowMiddleOpacity(double b)
{
    return 0.03 + 0.14 * b;
}

constexpr double vignetteInner = 300;
constexpr double vignetteOuter = 900;
constexpr double vignetteOpacity = 0.55;

double clampedBrightness(double b)
{
    return std::isfinite(b) ? std::clamp(b, 0.0, 1.0) : 0.0;
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

// A colour with its alpha multiplied in, as the painter blends.
struct Premultiplied {
    double red = 0, green = 0, blue = 0, alpha = 0;

    static Premultiplied of(const QColor& colour, double opacity)
    {
        const double a = std::clamp(opacity, 0.0, 1.0);
        return {colour.redF() * a, colour.greenF() * a, colour.blueF() * a, a};
    }
    Premultiplied towards(const Premultiplied& other, double f) const
    {
        return {red + (other.red - red) * f, green + (other.green - green) * f, blue + (other.blue - blue) * f,
                alpha + (other.alpha - alpha) * f};
    }
    // This colour drawn over `under` (source over).
    Premultiplied over(const Premultiplied& under) const
    {
        const double rest = 1 - alpha;
        return {red + under.red * rest, green + under.green * rest, blue + under.blue * rest,
                alpha + under.alpha * rest};
    }
};

// A radial gradient's position: 0 on the focal circle, 1 on the outer one, held there beyond.
double radialPosition(QPointF at, QPointF centre, double focalRadius, double radius)
{
    const double d = std::hypot(at.x() - centre.x(), at.y() - centre.y());
    return std::clamp((d - focalRadius) / (radius - focalRadius), 0.0, 1.0);
}

} // namespace

RoomBackdrop::RoomBackdrop(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    connect(&m_frames, &FrameDriver::frame, this, &RoomBackdrop::onFrame);
}

QPointF RoomBackdrop::lampPoint(QSizeF size)
{
    return {size.width() * 0.5, size.height() * 0.22};
}

double RoomBackdrop::flashOpacity(double age)
{
    return std::clamp(flashStartOpacity - 0.7 * age, 0.0, flashStartOpacity);
}

void RoomBackdrop::setBrightness(double brightness)
{
    const double b = clampedBrightness(brightness);
    if (b == m_target)
        return;
    const double t = now();
    // The first level a backdrop shows is no change: it starts there.
    m_from = m_paintedBrightness < 0 ? b : shownBrightness(t);
    m_target = b;
    m_changeAt = t;
    wake();
    emit brightnessChanged();
}

void RoomBackdrop::setHasPoof(bool hasPoof)
{
    if (hasPoof == m_hasPoof)
        return;
    m_hasPoof = hasPoof;
    wake();
    emit poofChanged();
}

void RoomBackdrop::setPoofAt(double poofAt)
{
    if (poofAt == m_poofAt)
        return;
    m_poofAt = poofAt;
    wake();
    emit poofChanged();
}

void RoomBackdrop::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    wake();
    emit reduceMotionChanged();
}

void RoomBackdrop::setClock(ViewClock* clock)
{
    if (clock == m_clock)
        return;
    m_clock = clock;
    m_frames.setTicks(clock);
    // Times taken on the old clock mean nothing on the new one: settle the glide where it is going.
    m_from = m_target;
    m_changeAt = -1e300;
    wake();
    emit clockChanged();
}

double RoomBackdrop::now() const
{
    return m_clock ? m_clock->now() : m_systemClock.now();
}

double RoomBackdrop::shownBrightness(double t) const
{
    const double progress = (t - m_changeAt) / glideSeconds;
    if (!(progress < 1))
        return m_target;
    return m_from + (m_target - m_from) * std::max(progress, 0.0);
}

double RoomBackdrop::shownFlash(double t) const
{
    if (!m_hasPoof || m_reduceMotion || !std::isfinite(m_poofAt))
        return 0;
    return flashOpacity(t - m_poofAt);
}

bool RoomBackdrop::moving(double t) const
{
    return shownFlash(t) > 0 || shownBrightness(t) != m_target;
}

void RoomBackdrop::wake()
{
    update();
    if (moving(now()))
        m_frames.start();
}

void RoomBackdrop::onFrame()
{
    // Every frame: look at the flash's age and the glide again; once both are still, stop asking.
    if (moving(now()))
        update();
    else
        m_frames.stop();
    // The frame that shows the still picture (flash gone, glide at its end) must still be drawn.
    if (!m_frames.running() && (m_paintedBrightness != m_target || m_flashShown))
        update();
}

void RoomBackdrop::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* RoomBackdrop::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const QSizeF itemSize = size();
    if (itemSize.isEmpty() || !window()) {
        delete old;
        m_paintedBrightness = -1;
        return nullptr;
    }
    auto* node = static_cast<RoomBackdropNode*>(old);
    if (!node) {
        node = new RoomBackdropNode(*window());
        m_paintedBrightness = -1;
    }
    const QRectF rect(QPointF(0, 0), itemSize);
    const double t = now();
    const double b = shownBrightness(t);
    if (b != m_paintedBrightness || itemSize != m_paintedSize) {
        node->setRoom(b, rect);
        m_paintedBrightness = b;
        m_paintedSize = itemSize;
    }
    const double flash = shownFlash(t);
    node->setFlash(flash, rect);
    m_flashShown = flash > 0;
    return node;
}

QImage RoomBackdrop::roomPicture(double brightness, QSizeF size, double scale)
{
    const double b = clampedBrightness(brightness);
    QImage picture(std::max(1, int(std::ceil(size.width() * scale))),
                   std::max(1, int(std::ceil(size.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.scale(scale, scale);
    const QRectF all(QPointF(0, 0), size);

    painter.fillRect(all, Theme::night());
    painter.fillRect(all, withOpacity(Theme::wall(), wallOpacity(b)));

    const QPointF lamp = lampPoint(size);
    QRadialGradient glow(lamp, glowRadius(b), lamp, glowFocalRadius);
    glow.setColorAt(0, withOpacity(Theme::glow(), glowInnerOpacity(b)));
    glow.setColorAt(0.5, withOpacity(Theme::amber(), glowMiddleOpacity(b)));
    glow.setColorAt(1, withOpacity(Theme::amber(), 0));
    painter.fillRect(all, glow);

    const QPointF centre = all.center();
    QRadialGradient vignette(centre, vignetteOuter, centre, vignetteInner);
    vignette.setColorAt(0, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(vignetteOpacity)));
    painter.fillRect(all, vignette);
    return picture;
}

QColor RoomBackdrop::roomColour(double brightness, QSizeF size, QPointF at)
{
    const double b = clampedBrightness(brightness);
    Premultiplied room = Premultiplied::of(Theme::night(), 1);
    room = Premultiplied::of(Theme::wall(), wallOpacity(b)).over(room);

    // The painter blends a gradient's stops with their alpha multiplied in.
    const double g = radialPosition(at, lampPoint(size), glowFocalRadius, glowRadius(b));
    const Premultiplied inner = Premultiplied::of(Theme::glow(), glowInnerOpacity(b));
    const Premultiplied middle = Premultiplied::of(Theme::amber(), glowMiddleOpacity(b));
    const Premultiplied glow =
        g < 0.5 ? inner.towards(middle, g / 0.5) : middle.towards(Premultiplied{}, (g - 0.5) / 0.5);
    room = glow.over(room);

    const QPointF centre(size.width() / 2, size.height() / 2);
    const double v = radialPosition(at, centre, vignetteInner, vignetteOuter);
    room = Premultiplied{0, 0, 0, vignetteOpacity * v}.over(room);
    return QColor::fromRgbF(float(room.red), float(room.green), float(room.blue));
}
