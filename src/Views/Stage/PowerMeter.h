#pragma once

#include "GeneratorCore/Generator/GeneratorMode.h"
#include "Platform/SystemClock.h"
#include "Views/FrameDriver.h"
#include "Views/ViewClock.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The segmented power bar under the stage's watts readout, with the marks of the full-light wattage or
// of the zone's two edges under it. A pure function of its inputs and of the watts it shows; it draws
// only when the picture changes. With `easeSeconds` the watts it shows follow a change eased out over
// that time, and it draws only when a segment lights or goes dark on the way: an animation in the view
// would have the window redraw every frame of it, though most frames change nothing. With a `clock` it
// looks at the ease on the controller's ticks, so a step lands in the frame of a tick; without one, at
// the moment of each step.
class PowerMeter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double watts READ watts WRITE setWatts NOTIFY wattsChanged)
    // As the controller publishes it; a value that names no game reads as the free ride.
    Q_PROPERTY(GeneratorMode mode READ mode WRITE setMode NOTIFY settingsChanged)
    Q_PROPERTY(double fullWatts READ fullWatts WRITE setFullWatts NOTIFY settingsChanged)
    Q_PROPERTY(double lowerWatts READ lowerWatts WRITE setLowerWatts NOTIFY settingsChanged)
    Q_PROPERTY(double upperWatts READ upperWatts WRITE setUpperWatts NOTIFY settingsChanged)
    // None or fewer draws nothing.
    Q_PROPERTY(int segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(int litSegments READ litSegments NOTIFY litChanged)
    // 0 (the default) shows each change of `watts` at once.
    Q_PROPERTY(double easeSeconds READ easeSeconds WRITE setEaseSeconds NOTIFY easeSecondsChanged)
    // The controller's clock and ticks; without one the system's steady clock.
    Q_PROPERTY(ViewClock* clock READ clock WRITE setClock NOTIFY clockChanged)

public:
    struct Settings {
        GeneratorMode mode = GeneratorMode::free;
        double fullWatts = 200;
        double lowerWatts = 120;
        double upperWatts = 180;
    };

    struct Mark {
        double value = 0;
        QString label;
        QColor color;

        friend bool operator==(const Mark&, const Mark&) = default;
    };

    static constexpr double barHeight = 30;
    static constexpr double rowSpacing = 8;
    static constexpr double marksHeight = 26;
    static constexpr double segmentSpacing = 3;
    // Room above the bar for the lit segments' glow.
    static constexpr double glowMargin = 5;
    static constexpr double dimOpacity = 0.14;
    // The filled triangle over a mark's label, as an 8-point symbol draws it.
    static constexpr double markTriangleWidth = 7;
    static constexpr double markTriangleHeight = 6;

    static double scale(const Settings& settings);
    static QColor color(double watts, const Settings& settings);
    // Lit once the watts cover the first 30 % of the segment.
    static bool lit(int index, double watts, double step);
    static int litCount(double watts, int segments, const Settings& settings);
    static QList<Mark> marks(const Settings& settings);
    // A segment's rectangle in a bar of `width` starting at `top`; the segments share the width.
    static QRectF segmentRect(int index, int segments, double width, double top);
    // The watts shown `progress` (0...1) of the way through an ease-out from `from` to `to`.
    static double eased(double from, double to, double progress);

    explicit PowerMeter(QQuickItem* parent = nullptr);

    double watts() const { return m_watts; }
    void setWatts(double watts);
    GeneratorMode mode() const { return m_settings.mode; }
    void setMode(GeneratorMode mode);
    double fullWatts() const { return m_settings.fullWatts; }
    void setFullWatts(double watts);
    double lowerWatts() const { return m_settings.lowerWatts; }
    void setLowerWatts(double watts);
    double upperWatts() const { return m_settings.upperWatts; }
    void setUpperWatts(double watts);
    int segments() const { return m_segments; }
    void setSegments(int segments);
    // Lit now, on the way to `watts` while easing.
    int litSegments() const { return litCount(shownWatts(), m_segments, m_settings); }
    double easeSeconds() const { return m_easeSeconds; }
    void setEaseSeconds(double seconds);
    ViewClock* clock() const { return m_viewClock; }
    void setClock(ViewClock* clock);

    void paint(QPainter* painter) override;

signals:
    void wattsChanged();
    void settingsChanged();
    void segmentsChanged();
    void litChanged();
    void easeSecondsChanged();
    void clockChanged();

private:
    double now() const;
    double shownWatts() const;
    // Draws when the lit segments or, with `always`, anything else changed, and waits for the next
    // segment that the ease lights or puts out.
    void refresh(bool always);
    void scheduleNextStep();
    void changed(int litBefore);
    void setSetting(double Settings::*member, double watts);

    SystemClock m_systemClock;
    QPointer<ViewClock> m_viewClock;
    double m_watts = 0;
    Settings m_settings;
    int m_segments = 44;
    double m_easeSeconds = 0;
    // The ease under way: from `m_from` at `m_changeAt` on the clock to `m_watts`.
    double m_from = 0;
    double m_changeAt = -1e300;
    int m_lit = 0;
    // A look on each tick while easing, or one frame at the moment of the next step; never one per
    // frame of the window.
    FrameDriver m_frames{*this, 0};
};
