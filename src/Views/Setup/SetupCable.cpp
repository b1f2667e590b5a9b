/*
 * Strokes one curve twice: a faint base always, and a dashed line over it while live. The dash
 * position is computed from the clock and not advanced per frame, so dropped frames do not slow
 * the flow. The setters for live and reduced motion decide through restartFrames() whether the
 * frame driver runs.
 */
#include "Views/Setup/SetupCable.h"

#include "Views/Kit/Theme.h"
#include "Views/Setup/SetupRules.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

SetupCable::SetupCable(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(&m_frames, &FrameDriver::frame, this, [this] { update(); });
    // The flowing property reads the driver's running state, so its change signal is passed on
    // from there.
    connect(&m_frames, &FrameDriver::runningChanged, this, &SetupCable::flowingChanged);
}

double SetupCable::dashPhase(double t, bool reduceMotion)
{
    return reduceMotion ? 0.0 : -SetupRules::cableDashSpeed * t;
}

void SetupCable::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    // Needed even when frames are about to stop, since no later frame would then show the new
    // state.
    update();
    restartFrames();
    emit liveChanged();
}

void SetupCable::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    update();
    restartFrames();
    emit reduceMotionChanged();
}

void SetupCable::setClock(ViewClock* clock)
{
    if (clock == m_clock)
        return;
    m_clock = clock;
    m_frames.setTicks(clock);
    update();
    emit clockChanged();
}

double SetupCable::now() const
{
    return m_clock ? m_clock->now() : m_systemClock.now();
}

void SetupCable::restartFrames()
{
    if (m_live && !m_reduceMotion)
        m_frames.start();
    else
        m_frames.stop();
}

void SetupCable::paint(QPainter* painter)
{
    const double w = width();
    const double h = height();
    QPainterPath path(QPointF(0, h / 2));
    // The first control point lies on the bottom edge and the second on the top, while both ends
    // stay at mid-height.
    path.cubicTo(QPointF(0.35 * w, h), QPointF(0.65 * w, 0), QPointF(w, h / 2));

    painter->setRenderHint(QPainter::Antialiasing);
    QColor base = m_live ? Theme::green() : QColor(Qt::white);
    base.setAlphaF(m_live ? 0.35f : 0.12f);
    QPen basePen(base, baseWidth, Qt::SolidLine, Qt::RoundCap);
    painter->strokePath(path, basePen);
    if (!m_live)
        return;

    // Qt counts a dash pattern and its offset in pen widths.
    QPen current(Theme::green(), currentWidth, Qt::CustomDashLine, Qt::RoundCap);
    // Gives 2 on and 4 off. The round caps add half a pen width at each end, so a dash of 6 looks
    // 9 long with a gap of 9.
    current.setDashPattern({dashOn / currentWidth, dashOff / currentWidth});
    // Only the phase within one period matters; folding it keeps its precision after a long uptime.
    const double phase = std::fmod(dashPhase(now(), m_reduceMotion), dashOn + dashOff);
    // After one second at 40 points a second the phase is -40, folded by the period of 18 to -4,
    // an offset of about -1.33 pen widths.
    current.setDashOffset(phase / currentWidth);
    painter->strokePath(path, current);
}
