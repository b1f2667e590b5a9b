/*
 * Draws a countdown from two inputs, the end time and the current clock reading, and holds no
 * running counter. Each frame calls refresh(), which requests a repaint and signals when the
 * whole-second figure changes; paint() then reads the clock again and derives arc, disc and number
 * from that one reading.
 */
#include "Views/Setup/PairingRing.h"

#include "Views/Kit/KitFonts.h"
#include "Views/Kit/Theme.h"
#include "Views/Setup/SetupRules.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

PairingRing::PairingRing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(side, side);
    connect(&m_frames, &FrameDriver::frame, this, &PairingRing::refresh);
    m_frames.start();
}

double PairingRing::secondsLeft(double until, double now)
{
    // A passed end time gives 0, so the figure never turns negative.
    const double left = until - now;
    return left > 0 ? left : 0.0;
}

double PairingRing::pulseScale(double t, bool reduceMotion)
{
    // Swings between 0.94 and 1.06, one breath taking about 1.05 seconds.
    return reduceMotion ? 1.0 : 1.0 + 0.06 * std::sin(6 * t);
}

void PairingRing::setUntil(double until)
{
    if (until == m_until)
        return;
    m_until = until;
    refresh();
    emit untilChanged();
}

void PairingRing::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    // frameInterval() depends on m_reduceMotion, so the new flag has to be stored first.
    m_frames.setSpacing(frameInterval());
    update();
    emit reduceMotionChanged();
}

void PairingRing::setClock(ViewClock* clock)
{
    if (clock == m_clock)
        return;
    m_clock = clock;
    m_frames.setTicks(clock);
    refresh();
    emit clockChanged();
}

void PairingRing::refresh()
{
    // Requested before the early return, because the arc and disc move even while the figure stays
    // the same.
    update();
    const int seconds = SetupRules::ringSeconds(secondsLeft(m_until, now()));
    if (seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    emit shownSecondsChanged();
}

double PairingRing::now() const
{
    return m_clock ? m_clock->now() : m_systemClock.now();
}

void PairingRing::paint(QPainter* painter)
{
    const double t = now();
    const double left = secondsLeft(m_until, t);
    const double length = std::min(width(), height());
    const QRectF square((width() - length) / 2, (height() - length) / 2, length, length);
    // The strokes lie on the circle's edge, half inside; the ring keeps to the square.
    const QRectF circle = square.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), lineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(circle);

    const double fraction = SetupRules::ringFraction(left);
    if (fraction > 0) {
        painter->setPen(QPen(Theme::amber(), lineWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise in sixteenths of a degree: a negative span runs clockwise.
        painter->drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }

    const double scale = pulseScale(t, m_reduceMotion);
    // At side 110 the disc is 74 across, and it breathes between about 70 and 78, clear of the
    // ring.
    const QRectF button = square.adjusted(buttonInset, buttonInset, -buttonInset, -buttonInset);
    const QPointF centre = square.center();
    QColor fill = Theme::amber();
    fill.setAlphaF(0.18f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(centre, button.width() / 2 * scale, button.height() / 2 * scale);

    // Taken from this paint's own time rather than m_shownSeconds, so the number agrees with the
    // arc beside it.
    const int seconds = SetupRules::ringSeconds(left);
    QFont font(KitFonts::roundedFamily());
    font.setPixelSize(30);
    font.setWeight(QFont::Black);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(square, Qt::AlignCenter, QString::number(seconds));
}
