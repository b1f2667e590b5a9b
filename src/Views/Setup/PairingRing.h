#pragma once

#include "Platform/SystemClock.h"
#include "Views/FrameDriver.h"
#include "Views/ViewClock.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The pairing countdown: a track, an amber arc of the time left of the 90 seconds that starts at twelve
// o'clock and shrinks toward it, a breathing disc standing for the Bridge's button, and the whole
// seconds left. It counts to an uptime on the controller's clock, so a step of the wall clock changes
// nothing. While shown it redraws 30 times a second, or once a second, without the breathing, under
// reduce motion.
class PairingRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The uptime, on `clock`, at which the attempt gives up.
    Q_PROPERTY(double until READ until WRITE setUntil NOTIFY untilChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(ViewClock* clock READ clock WRITE setClock NOTIFY clockChanged)
    // The figure shown, as of the last frame.
    Q_PROPERTY(int shownSeconds READ shownSeconds NOTIFY shownSecondsChanged)
    // Milliseconds between redraws.
    Q_PROPERTY(int frameInterval READ frameInterval NOTIFY reduceMotionChanged)

public:
    static constexpr double side = 110;
    static constexpr double lineWidth = 8;
    static constexpr double buttonInset = 18;
    static constexpr int frameMilliseconds = 33;
    static constexpr int reducedFrameMilliseconds = 1000;

    explicit PairingRing(QQuickItem* parent = nullptr);

    static double secondsLeft(double until, double now);
    // The breathing disc's scale at time `t`; 1 under reduce motion.
    static double pulseScale(double t, bool reduceMotion);

    double until() const { return m_until; }
    void setUntil(double until);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    ViewClock* clock() const { return m_clock; }
    void setClock(ViewClock* clock);
    int shownSeconds() const { return m_shownSeconds; }
    int frameInterval() const { return m_reduceMotion ? reducedFrameMilliseconds : frameMilliseconds; }

    void paint(QPainter* painter) override;

signals:
    void untilChanged();
    void reduceMotionChanged();
    void clockChanged();
    void shownSecondsChanged();

private:
    double now() const;
    // Asks for a frame and takes the figure anew.
    void refresh();

    SystemClock m_systemClock;
    QPointer<ViewClock> m_clock;
    double m_until = 0;
    bool m_reduceMotion = false;
    int m_shownSeconds = 0;
    // Frames run while the item is visible in a window.
    FrameDriver m_frames{*this, frameMilliseconds};
};
