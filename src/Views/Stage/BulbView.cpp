/*
 * Paints a hanging light bulb, with its glow, shake and blow-out smoke, and asks for frames while
 * it rattles or smokes. Setters whose value decides movement go through wake(), which starts or
 * stops the frame driver; the others just ask for a repaint. Each frame checks again whether
 * anything still moves. paint() reads the clock once and derives both the shake and the smoke's
 * age from that time, drawing from back to front. The static geometry functions share the same
 * proportions, so a change to one has to be carried to the others.
 */
#include "Views/Stage/BulbView.h"

#include "Views/Kit/Shake.h"
#include "Views/Kit/Theme.h"
#include "Views/Stage/StageRules.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QColor grey(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white));
}

// A filled circle whose edge fades over `blur` points, standing in for a blurred one.
void softCircle(QPainter* painter, QPointF centre, double diameter, double blur, const QColor& color)
{
    // With a diameter of 60 and a blur of 12 the colour is solid to 18, gone at 42 and at half
    // strength at 30, the nominal edge.
    const double r = diameter / 2;
    const double outer = r + blur;
    if (!(outer > 0) || color.alpha() == 0)
        return;
    QRadialGradient gradient(centre, outer);
    const double solid = std::max(r - blur, 0.0) / outer;
    gradient.setColorAt(0, color);
    gradient.setColorAt(solid, color);
    gradient.setColorAt(1, withOpacity(color, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, outer, outer);
}

// Offsets from the glass centre and a diameter, in bulb radii, before paintSmoke() scales them
// with the smoke's progress. A negative dy is upward.
struct Puff {
    double dx, dy, size;
};

constexpr std::array<Puff, 7> puffs{{
    {-0.6, -0.9, 0.9},
    {0.5, -1.1, 1.1},
    {0.0, -1.5, 1.3},
    {-0.9, -0.2, 0.8},
    {0.9, -0.3, 0.9},
    {0.2, -0.6, 1.0},
    {-0.3, -1.9, 1.2},
}};

} // namespace

// A value that is not finite counts as dark, so even positive infinity gives 0 and not 1.
double BulbView::level(double brightness, bool blown)
{
    if (blown || !std::isfinite(brightness))
        return 0;
    return std::clamp(brightness, 0.0, 1.0);
}

// A rattle keeps the bulb moving without end, a blow-out until its age reaches smokeSeconds. An
// age below 0 counts as moving too.
bool BulbView::moving(RattleLevel rattle, bool hasPoof, double poofAge)
{
    return rattle != RattleLevel::off || (hasPoof && poofAge < smokeSeconds);
}

// Expects the proportions of glassRect(), 2 wide to 2.55 high in radii: the ball fills the bottom
// square and the neck the 0.55 radii above it, running on down into the ball.
QPainterPath BulbView::bulbPath(const QRectF& rect)
{
    const double s = rect.width() / 2;
    const double midX = rect.center().x();
    QPainterPath ball;
    ball.addEllipse(QRectF(rect.left(), rect.bottom() - 2 * s, 2 * s, 2 * s));
    // The neck's foot ends at b + 0.1 * s, 0.45 radii above the ball's centre, with its corners
    // 0.8 radii out. That is inside the ball (0.64 + 0.2 < 1), so no corner shows in the joined
    // outline.
    const double b = rect.bottom() - 2 * s + 0.45 * s;
    QPainterPath neck;
    neck.moveTo(midX - 0.31 * s, rect.top());
    neck.lineTo(midX + 0.31 * s, rect.top());
    neck.quadTo(midX + 0.31 * s, b - 0.3 * s, midX + 0.8 * s, b + 0.1 * s);
    neck.lineTo(midX - 0.8 * s, b + 0.1 * s);
    neck.quadTo(midX - 0.31 * s, b - 0.3 * s, midX - 0.31 * s, rect.top());
    neck.closeSubpath();
    // Joined into one shape, so that stroking it draws no ball edge across the neck.
    QPainterPath outline = ball.united(neck);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

// Two lead wires run down to the ends of a coil of six arches over the middle 40 % of the width.
// The arch height and the droop are in points and do not grow with the rectangle.
QPainterPath BulbView::filamentPath(const QRectF& rect, bool broken)
{
    const double w = rect.width();
    const double x0 = rect.left() + 0.3 * w;
    const double x1 = rect.right() - 0.3 * w;
    const double y = rect.top() + 0.72 * rect.height();
    const double d = (x1 - x0) / 6;
    const double midX = rect.center().x();
    QPainterPath path;
    path.moveTo(midX - 0.08 * w, rect.top());
    path.lineTo(x0, y);
    path.moveTo(midX + 0.08 * w, rect.top());
    path.lineTo(x1, y);
    path.moveTo(x0, y);
    for (int k = 1; k <= 6; ++k) {
        // The fourth arch is left out, and the fifth starts 4 points lower, so the loose end
        // droops beside the gap.
        if (broken && k == 4) {
            path.moveTo(x0 + 4 * d, y + 4);
            continue;
        }
        path.cubicTo(x0 + (k - 1) * d, y - 9, x0 + k * d, y - 9, x0 + k * d, y);
    }
    return path;
}

// The width is that of the widest part: the ball at a radius of 40 (80 against 32.4 for the
// socket), the socket below a radius of about 4.5. The halo, which reaches 3.2 radii from the
// ball's centre, is not counted.
QSizeF BulbView::assemblySize(double cord, double radius)
{
    return {std::max({3.0, 0.66 * radius + 6, 2 * radius}), cord + socketHeight + 2.55 * radius};
}

QRectF BulbView::glassRect(double width, double cord, double radius)
{
    return {width / 2 - radius, cord + socketHeight, 2 * radius, 2.55 * radius};
}

QRectF BulbView::filamentRect(const QRectF& glass, double radius)
{
    const QSizeF size(1.1 * radius, 1.35 * radius);
    const QPointF centre = glass.center() + QPointF(0, 0.05 * radius);
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

BulbView::BulbView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // Shown texel for texel where it stands on whole pixels, as on the stage: sampled without filtering,
    // the same picture costs a renderer without a GPU far less over the halo's whole square.
    setSmooth(false);
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&m_frames, &FrameDriver::frame, this, &BulbView::onFrame);
    connect(&m_frames, &FrameDriver::runningChanged, this, &BulbView::animatingChanged);
}

// Kept as given; level() clamps it when painting.
void BulbView::setBrightness(double brightness)
{
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    update();
    emit brightnessChanged();
}

// Needs no wake(): moving() looks at the rattle and the blow-out's time, not at this flag.
void BulbView::setBlown(bool blown)
{
    if (blown == m_blown)
        return;
    m_blown = blown;
    update();
    emit blownChanged();
}

void BulbView::setHasPoof(bool hasPoof)
{
    if (hasPoof == m_hasPoof)
        return;
    m_hasPoof = hasPoof;
    wake();
    emit poofChanged();
}

void BulbView::setPoofAt(double poofAt)
{
    if (poofAt == m_poofAt)
        return;
    m_poofAt = poofAt;
    wake();
    emit poofChanged();
}

void BulbView::setRattle(int rattle)
{
    // A number that names no level counts as no rattle.
    const RattleLevel level = rattleLevelFromInt(rattle).value_or(RattleLevel::off);
    if (level == m_rattle)
        return;
    m_rattle = level;
    wake();
    emit rattleChanged();
}

void BulbView::setCord(double cord)
{
    if (cord == m_cord)
        return;
    m_cord = cord;
    update();
    emit shapeChanged();
}

void BulbView::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    emit shapeChanged();
}

void BulbView::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    update();
    emit reduceMotionChanged();
}

void BulbView::setClock(ViewClock* clock)
{
    if (clock == m_clock)
        return;
    m_clock = clock;
    m_frames.setTicks(clock);
    wake();
    emit clockChanged();
}

QString BulbView::accessibleName() const
{
    return m_blown ? QStringLiteral("Blown light bulb") : QStringLiteral("Light bulb");
}

QString BulbView::accessibleValue() const
{
    // The value spoken is the one the HUD shows: clamped and rounded, not truncated.
    return QStringLiteral("%1 percent").arg(StageRules::percent(m_brightness));
}

double BulbView::now() const
{
    return m_clock ? m_clock->now() : m_systemClock.now();
}

// A blow-out time that is not finite counts as none here, as it does in paint().
bool BulbView::movingNow() const
{
    return moving(m_rattle, m_hasPoof && std::isfinite(m_poofAt), now() - m_poofAt);
}

// Also stops the driver, so clearing the rattle or the blow-out ends the frames at once, after one
// repaint.
void BulbView::wake()
{
    update();
    if (movingNow())
        m_frames.start();
    else
        m_frames.stop();
}

void BulbView::onFrame()
{
    // Every frame looks at the blow-out's age and the rattle again; once still, the frames stop and
    // one last one draws the bulb at rest.
    if (!movingNow())
        m_frames.stop();
    update();
}

void BulbView::paintSmoke(QPainter* painter, const QRectF& glass, double since) const
{
    const double r = m_radius;
    const double p = std::clamp(since / smokeSeconds, 0.0, 1.0);
    const QPointF centre = glass.center();
    // The flash's width grows; its height stays within the glass area.
    const double flashOpacity = std::max(0.9 - 4 * since, 0.0);
    if (flashOpacity > 0)
        softCircle(painter, centre, std::min((1 + 6 * since) * r, glass.height()), 12,
                   withOpacity(Qt::white, flashOpacity));
    // Fades to alpha 0 at the end of the smoke, where softCircle() draws nothing.
    const QColor smoke = withOpacity(grey(0.55), (1 - p) * 0.55);
    // Half way through, at a radius of 40, the third puff stands 0.7 * 1.5 * 40 = 42 points above
    // the centre and is 0.9 * 1.3 * 40 = 46.8 wide.
    for (const Puff& puff : puffs) {
        const QPointF at = centre + QPointF((p + 0.3) * puff.dx * r, (p + 0.2) * puff.dy * r);
        softCircle(painter, at, (p + 0.4) * puff.size * r, 10 * p + 6, smoke);
    }
}

void BulbView::paint(QPainter* painter)
{
    const double r = m_radius;
    // The negated test catches a NaN radius as well; nothing is drawn without a usable shape.
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(m_cord))
        return;
    const double t = now();
    const double L = level(m_brightness, m_blown);
    painter->setRenderHint(QPainter::Antialiasing);

    const bool still = m_reduceMotion;
    const QSizeF shift = Shake::offset(t, m_rattle, still);
    // Turns the bulb about the top of its cord, at the middle of the item's top edge. The shift is
    // applied inside the turned frame, so it swings along. QPainter takes degrees, hence the
    // conversion from radians.
    painter->translate(width() / 2, 0);
    painter->rotate(Shake::swing(t, m_rattle, still) * 180 / std::numbers::pi);
    painter->translate(-width() / 2 + shift.width(), shift.height());

    // Cord.
    QLinearGradient cordPaint(0, 0, 0, m_cord);
    cordPaint.setColorAt(0, Qt::black);
    cordPaint.setColorAt(1, grey(0.22));
    painter->fillRect(QRectF(width() / 2 - 1.5, 0, 3, m_cord), cordPaint);

    // Socket: a shaded block with three ribs.
    const double socketWidth = 0.66 * r + 6;
    const QRectF socket(width() / 2 - socketWidth / 2, m_cord, socketWidth, socketHeight);
    QLinearGradient socketPaint(socket.topLeft(), socket.topRight());
    socketPaint.setColorAt(0, grey(0.16));
    socketPaint.setColorAt(0.5, grey(0.34));
    socketPaint.setColorAt(1, grey(0.14));
    painter->setPen(Qt::NoPen);
    painter->setBrush(socketPaint);
    painter->drawRoundedRect(socket, 6, 6);
    painter->setBrush(grey(0.3));
    for (int rib = 0; rib < 3; ++rib)
        painter->drawRoundedRect(QRectF(socket.left() + 3, socket.top() + 5 + rib * 7, 0.66 * r, 5), 2.5, 2.5);

    const QRectF glass = glassRect(width(), m_cord, r);
    // The centre of the circle that bulbPath() draws, one radius above the glass's bottom.
    const QPointF ball(glass.center().x(), glass.bottom() - r);

    // Halo.
    if (L > 0) {
        // Painted after the cord and socket, so its light falls on them, and before the glass,
        // which stays on top.
        QRadialGradient halo(ball, 3.2 * r, ball, 0.3 * r);
        halo.setColorAt(0, withOpacity(Theme::glow(), 0.9 * L));
        halo.setColorAt(0.5, withOpacity(Theme::amber(), 0.45 * L));
        halo.setColorAt(1, withOpacity(Theme::amber(), 0));
        painter->setBrush(halo);
        painter->drawEllipse(ball, 3.2 * r, 3.2 * r);
    }

    // Glass and outline.
    const QPainterPath outline = bulbPath(glass);
    const QPointF glassCentre(glass.left() + 0.5 * glass.width(), glass.top() + 0.68 * glass.height());
    QRadialGradient glassPaint(glassCentre, 1.15 * r, glassCentre, 4);
    // The constant parts keep an unlit bulb's glass faintly visible; at full level the centre
    // reaches 0.9 + 0.1 = 1.
    glassPaint.setColorAt(0, withOpacity(Qt::white, 0.9 * L + 0.1));
    glassPaint.setColorAt(0.5, withOpacity(Theme::glow(), 0.9 * L + 0.06));
    glassPaint.setColorAt(1, withOpacity(Theme::amber(), 0.75 * L + 0.05));
    painter->fillPath(outline, glassPaint);
    painter->strokePath(outline, QPen(m_blown ? grey(0.35) : withOpacity(Qt::white, 0.5 * L + 0.28), 2));

    // Highlight: a small tilted capsule on the upper left of the ball.
    painter->save();
    painter->translate(glass.center() + QPointF(-0.5 * r, 0.2 * r));
    painter->rotate(28);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(Qt::white, 0.18));
    painter->drawRoundedRect(QRectF(-0.08 * r, -0.275 * r, 0.16 * r, 0.55 * r), 0.08 * r, 0.08 * r);
    painter->restore();

    // Filament, with its glow drawn as wider faint strokes under it.
    const QPainterPath filament = filamentPath(filamentRect(glass, r), m_blown);
    painter->setBrush(Qt::NoBrush);
    if (L > 0) {
        // The strokes overlap, widest first: at full level the middle gets three layers of 0.25,
        // about 0.58 in all, and the rim only one.
        for (double extra : {10.0, 6.0, 3.0})
            painter->strokePath(filament, QPen(withOpacity(Theme::glow(), L * 0.25), 2.2 + extra, Qt::SolidLine,
                                               Qt::RoundCap, Qt::RoundJoin));
    }
    painter->strokePath(
        filament, QPen(L > 0.02 ? QColor(Qt::white) : grey(0.45), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // Without a usable time the age is 10, long past the flash; it is past the smoke too as long
    // as smokeSeconds is no more than 10.
    if (m_blown)
        paintSmoke(painter, glass, m_hasPoof && std::isfinite(m_poofAt) ? t - m_poofAt : 10);
}
