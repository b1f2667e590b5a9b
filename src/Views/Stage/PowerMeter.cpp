/*
 * Turns a wattage into a row of lit and dark segments and redraws when the number of lit ones or a
 * setting changes. The static functions hold the arithmetic; the item adds the ease, whose state
 * is the start value, the start time and the target. Setters and frames both end in refresh(),
 * which compares the lit count with the last one recorded and then arranges the next look, so an
 * ease keeps itself going until no further segment will change. paint() computes everything afresh
 * from the same functions, so the picture and the reported count follow one rule.
 */
#include "Views/Stage/PowerMeter.h"

#include "Views/Kit/KitFonts.h"
#include "Views/Kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// The bar extends past the highest mark, so there is room to show too much power. An upper edge of
// 180 W gives max(240, 243) = 243 W, while below about 171 W the fixed 60 W margin wins. In the
// free ride 200 W gives 260 W.
double PowerMeter::scale(const Settings& s)
{
    if (s.mode == GeneratorMode::challenge)
        return std::max(s.upperWatts + 60, s.upperWatts * 1.35);
    return s.fullWatts * 1.3;
}

// Both zone edges count as inside: with 120 and 180 W, 120 and 180 are green and 181 is red. In
// the free ride the colour moves from orange towards pale yellow up to full light, and is white
// beyond it.
QColor PowerMeter::color(double v, const Settings& s)
{
    if (s.mode == GeneratorMode::challenge) {
        if (v < s.lowerWatts)
            return Theme::amber();
        return v <= s.upperWatts ? Theme::green() : Theme::red();
    }
    if (v > s.fullWatts)
        return Qt::white;
    const double f = std::clamp(finiteOr(v / s.fullWatts, 0), 0.0, 1.0);
    return QColor::fromRgbF(1.0f, float(0.45 + 0.4 * f), float(0.15 + 0.35 * f));
}

bool PowerMeter::lit(int index, double watts, double step)
{
    return step * index + step * 0.3 <= watts;
}

int PowerMeter::litCount(double watts, int segments, const Settings& settings)
{
    // The max() keeps the division valid for zero segments, where the loop then counts nothing.
    // With 10 segments over 260 W the step is 26 W and the thresholds are 7.8, 33.8, 59.8 and so
    // on, so 40 W lights two.
    const double step = scale(settings) / std::max(segments, 1);
    int count = 0;
    for (int i = 0; i < segments; ++i)
        count += lit(i, watts, step) ? 1 : 0;
    return count;
}

QList<PowerMeter::Mark> PowerMeter::marks(const Settings& s)
{
    // Non-finite values become 0 first, because converting them to an integer is undefined.
    // Fractions are cut off: 199.9 reads "199".
    const auto whole = [](double v) { return QString::number(static_cast<long long>(finiteOr(v, 0))); };
    if (s.mode == GeneratorMode::challenge)
        return {{s.lowerWatts, whole(s.lowerWatts), Theme::green()}, {s.upperWatts, whole(s.upperWatts), Theme::red()}};
    return {{s.fullWatts, QStringLiteral("FULL ") + whole(s.fullWatts), withOpacity(Qt::white, 0.6)}};
}

QRectF PowerMeter::segmentRect(int index, int segments, double width, double top)
{
    // Gaps lie only between segments, hence one fewer than there are segments. A width of 569 with
    // 44 of them leaves (569 - 129) / 44 = 10 for each, and segment 2 starts at 26.
    const double each = (width - segmentSpacing * (segments - 1)) / segments;
    return {index * (each + segmentSpacing), top, std::max(each, 0.0), barHeight};
}

// Quadratic ease-out: half the time covers 1 - 0.5 * 0.5 = 75 % of the way, so 0 to 200 W shows
// 150 W. scheduleNextStep() inverts this formula, so the two must change together.
double PowerMeter::eased(double from, double to, double progress)
{
    const double rest = 1 - std::clamp(progress, 0.0, 1.0);
    return from + (to - from) * (1 - rest * rest);
}

PowerMeter::PowerMeter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    KitFonts::load();
    setAntialiasing(true);
    setImplicitHeight(glowMargin + barHeight + rowSpacing + marksHeight);
    // Each frame leads back through refresh() to scheduleNextStep(), which asks for the following
    // one or stops.
    connect(&m_frames, &FrameDriver::frame, this, [this] { refresh(false); });
}

double PowerMeter::now() const
{
    // The pointer clears itself when the clock object is destroyed, and the time then comes from
    // the system clock.
    return m_viewClock ? m_viewClock->now() : m_systemClock.now();
}

// A start time of -1e300 stands for no ease under way: the progress is then far above 1 and the
// target itself is shown.
double PowerMeter::shownWatts() const
{
    if (!(m_easeSeconds > 0))
        return m_watts;
    const double progress = (now() - m_changeAt) / m_easeSeconds;
    return progress < 1 ? eased(m_from, m_watts, progress) : m_watts;
}

void PowerMeter::refresh(bool always)
{
    const int lit = litSegments();
    if (always || lit != m_lit)
        update();
    if (lit != m_lit) {
        // Stored before the signal, so a handler that sets a property and comes back here compares
        // with the new count.
        m_lit = lit;
        emit litChanged();
    }
    scheduleNextStep();
}

void PowerMeter::scheduleNextStep()
{
    const double now = this->now();
    const double sc = scale(m_settings);
    // Scale and segment count are tested too, since the step computed from them below has to be a
    // usable positive number.
    const bool easing =
        m_easeSeconds > 0 && now - m_changeAt < m_easeSeconds && m_segments > 0 && sc > 0 && std::isfinite(sc);
    if (m_frames.ticks()) {
        // Each tick of the ease looks at the lit segments again, until the ease is over.
        if (easing)
            m_frames.start();
        else
            m_frames.stop();
        return;
    }
    // Drops a wait computed for an earlier target or setting before a new one is worked out.
    m_frames.stop();
    if (!easing)
        return;
    const double step = sc / m_segments;
    const double shown = shownWatts();
    const int lit = litCount(shown, m_segments, m_settings);
    // Rising, the next segment lights at its threshold; falling, the last lit one goes out below its own.
    const bool rising = m_watts > shown;
    const int next = rising ? lit : lit - 1;
    if (next < 0 || next >= m_segments)
        return;
    const double threshold = step * next + step * 0.3;
    // The target may lie short of the threshold, and then no segment changes any more. Equality
    // counts as lit, as in lit(), so a falling ease that ends exactly on the threshold leaves the
    // segment on. If start and target are equal this returns as well, which keeps the division
    // below from being by zero.
    if (rising ? threshold > m_watts : threshold <= m_watts)
        return;
    // The inverse of eased(): the progress at which the shown watts reach the threshold.
    const double covered = std::clamp((threshold - m_from) / (m_watts - m_from), 0.0, 1.0);
    // From 0 to 200 W in one second with a threshold of 7.8 W, covered is 0.039 and the moment is
    // 1 - sqrt(0.961), about 19.7 ms after the start. Rounded up and with the extra millisecond, a
    // wait from the start is 21 ms.
    const double at = m_changeAt + m_easeSeconds * (1 - std::sqrt(1 - covered));
    // A millisecond late, so that the threshold is passed when the timer fires.
    m_frames.frameAfter(int(std::ceil(std::max(at - now, 0.0) * 1000)) + 1);
}

// For setters that alter colours, marks or layout: it always repaints, but litChanged is emitted
// only if the count differs from the one taken before the change.
void PowerMeter::changed(int litBefore)
{
    m_lit = litBefore;
    refresh(true);
}

void PowerMeter::setWatts(double watts)
{
    if (watts == m_watts)
        return;
    // Must be read before any ease field changes, so that a new target in mid-ease continues from
    // the watts on show instead of jumping.
    const double shown = shownWatts();
    const bool eases = m_easeSeconds > 0 && std::isfinite(shown) && std::isfinite(watts);
    m_from = shown;
    // With a non-finite end there is nothing to interpolate, so the new value shows at once.
    m_changeAt = eases ? now() : -1e300;
    m_watts = watts;
    // The picture depends on the watts only through the segments they light: most changes leave it.
    refresh(false);
    emit wattsChanged();
}

void PowerMeter::setEaseSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (seconds == m_easeSeconds)
        return;
    // An ease under way ends where it was going.
    m_easeSeconds = seconds;
    m_changeAt = -1e300;
    refresh(false);
    emit easeSecondsChanged();
}

void PowerMeter::setClock(ViewClock* clock)
{
    if (clock == m_viewClock)
        return;
    // Times taken on the old clock mean nothing on the new one: an ease under way ends where it was going.
    m_viewClock = clock;
    m_changeAt = -1e300;
    // Has to come before refresh(), which asks the driver whether it has ticks to choose between
    // ticking and a single timed wait.
    m_frames.setTicks(clock);
    refresh(false);
    emit clockChanged();
}

void PowerMeter::setMode(GeneratorMode mode)
{
    const GeneratorMode chosen = mode == GeneratorMode::challenge ? mode : GeneratorMode::free;
    if (chosen == m_settings.mode)
        return;
    const int before = litSegments();
    m_settings.mode = chosen;
    changed(before);
    emit settingsChanged();
}

void PowerMeter::setSetting(double Settings::*member, double watts)
{
    if (watts == m_settings.*member)
        return;
    // Counted under the old setting, because the scale and with it each threshold may move with
    // the new one.
    const int before = litSegments();
    m_settings.*member = watts;
    changed(before);
    emit settingsChanged();
}

void PowerMeter::setFullWatts(double watts)
{
    setSetting(&Settings::fullWatts, watts);
}

void PowerMeter::setLowerWatts(double watts)
{
    setSetting(&Settings::lowerWatts, watts);
}

void PowerMeter::setUpperWatts(double watts)
{
    setSetting(&Settings::upperWatts, watts);
}

void PowerMeter::setSegments(int segments)
{
    segments = std::max(segments, 0);
    if (segments == m_segments)
        return;
    const int before = litSegments();
    m_segments = segments;
    changed(before);
    emit segmentsChanged();
}

void PowerMeter::paint(QPainter* painter)
{
    const double width = this->width();
    const double sc = scale(m_settings);
    if (m_segments <= 0 || !(width > 0) || !(sc > 0) || !std::isfinite(sc))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const double step = sc / m_segments;
    // Read once, so that both loops agree on which segments are lit even as time goes on.
    const double watts = shownWatts();

    // The glows first, so that no segment's glow covers its neighbour.
    for (int i = 0; i < m_segments; ++i) {
        if (!lit(i, watts, step))
            continue;
        // The middle of the segment decides its colour. With 10 segments over 243 W and a zone of
        // 120 to 180 W, segment 4 (109 W) is amber, 5 and 6 are green and 7 (182 W) is red.
        const QColor c = color(step * (i + 0.5), m_settings);
        const QRectF r = segmentRect(i, m_segments, width, glowMargin);
        // Three stacked translucent layers make the glow denser towards the segment. The widest
        // equals glowMargin and so just reaches the item's top edge.
        for (double grow : {5.0, 3.3, 1.7}) {
            painter->setBrush(withOpacity(c, 0.8 * 0.22));
            painter->drawRoundedRect(r.adjusted(-grow, -grow, grow, grow), 3 + grow, 3 + grow);
        }
    }
    for (int i = 0; i < m_segments; ++i) {
        const QColor c = color(step * (i + 0.5), m_settings);
        painter->setBrush(lit(i, watts, step) ? c : withOpacity(c, dimOpacity));
        painter->drawRoundedRect(segmentRect(i, m_segments, width, glowMargin), 3, 3);
    }

    // The marks: a small upward triangle over the label, centred on the mark's place. The triangle is
    // drawn, not set from the symbol font, whose glyph at this size comes out as a dash; it stands in
    // the line an 8-point symbol takes.
    QFont symbolFont(KitFonts::symbolFamily());
    symbolFont.setPixelSize(8);
    QFont labelFont(KitFonts::roundedFamily());
    labelFont.setPixelSize(11);
    labelFont.setWeight(QFont::ExtraBold);
    const QFontMetricsF symbolMetrics(symbolFont);
    const QFontMetricsF labelMetrics(labelFont);
    const double rowTop = glowMargin + barHeight + rowSpacing;
    for (const Mark& mark : marks(m_settings)) {
        // A mark at 200 W on a 260 W scale sits at 77 % of the width; clamping keeps the
        // triangle's tip within the bar's ends.
        const double x = width * std::clamp(finiteOr(mark.value / sc, 0), 0.0, 1.0);
        const double total = symbolMetrics.height() + labelMetrics.height();
        const double top = rowTop + marksHeight / 2 - total / 2;
        const double apex = top + (symbolMetrics.height() - markTriangleHeight) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark.color);
        painter->drawPolygon(QPolygonF{QPointF(x, apex), QPointF(x + markTriangleWidth / 2, apex + markTriangleHeight),
                                       QPointF(x - markTriangleWidth / 2, apex + markTriangleHeight)});
        painter->setPen(mark.color);
        painter->setFont(labelFont);
        painter->drawText(QRectF(x - 50, top + symbolMetrics.height(), 100, labelMetrics.height()), Qt::AlignCenter,
                          mark.label);
    }
}
