#pragma once

#include "Platform/SystemClock.h"
#include "Views/FrameDriver.h"
#include "Views/ViewClock.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One cable between two setup sockets: a curve that dips near the left socket and rises near the
// right, and, while live, a dashed current flowing along it from left to right at 40 points a second.
// It redraws at most 30 times a second, and only while it is live and motion is allowed; under reduce
// motion the current stands still.
class SetupCable : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The controller's clock; without one the system's steady clock, which the program's controller uses too.
    Q_PROPERTY(ViewClock* clock READ clock WRITE setClock NOTIFY clockChanged)
    // True while the cable asks for frames.
    Q_PROPERTY(bool flowing READ flowing NOTIFY flowingChanged)

public:
    static constexpr int frameMilliseconds = 33;
    static constexpr double baseWidth = 5;
    static constexpr double currentWidth = 3;
    static constexpr double dashOn = 6;
    static constexpr double dashOff = 12;

    explicit SetupCable(QQuickItem* parent = nullptr);

    // The dash phase in points at time `t`: it falls as time passes, so the dashes travel forward.
    static double dashPhase(double t, bool reduceMotion);

    bool live() const { return m_live; }
    void setLive(bool live);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    ViewClock* clock() const { return m_clock; }
    void setClock(ViewClock* clock);
    bool flowing() const { return m_frames.running(); }

    void paint(QPainter* painter) override;

signals:
    void liveChanged();
    void reduceMotionChanged();
    void clockChanged();
    void flowingChanged();

private:
    double now() const;
    // Frames run while the dashes move and the item is visible in a window.
    void restartFrames();

    SystemClock m_systemClock;
    QPointer<ViewClock> m_clock;
    bool m_live = false;
    bool m_reduceMotion = false;
    FrameDriver m_frames{*this, frameMilliseconds};
};
