#pragma once

#include "Platform/SystemClock.h"
#include "Views/FrameDriver.h"
#include "Views/ViewClock.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGNode;

// The dark room behind the main window's screens: night, a wall lit by the light, a warm glow from
// above, a vignette, and a white flash that fades over half a second after a blow-out. It takes no
// clicks. It asks for frames only while something moves, during the flash and during the short glide
// of a brightness change, one per tick of the controller with its `clock` (else at most 60 a second);
// then its frame driver stops.
class RoomBackdrop : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The light level to show, clamped to 0...1 (a value that is not a number counts as 0).
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    // The uptime of the blow-out, on `clock`, while `hasPoof`.
    Q_PROPERTY(bool hasPoof READ hasPoof WRITE setHasPoof NOTIFY poofChanged)
    Q_PROPERTY(double poofAt READ poofAt WRITE setPoofAt NOTIFY poofChanged)
    // No flash under reduce motion; the brightness still glides.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The controller's clock; without one the system's steady clock, which the program's controller
    // uses too.
    Q_PROPERTY(ViewClock* clock READ clock WRITE setClock NOTIFY clockChanged)

public:
    explicit RoomBackdrop(QQuickItem* parent = nullptr);

    static constexpr double glideSeconds = 0.08;
    // Without the controller's ticks, at most 60 frames a second, whatever the display's rate.
    static constexpr int minimumFrameMilliseconds = 17;
    static constexpr double flashStartOpacity = 0.35;
    // White-layer opacity `age` seconds after the blow-out: 0.35 falling to 0 at 0.5 s.
    static double flashOpacity(double age);
    // The room at `brightness` in an item of `size`, painted at `scale` pixels a point.
    static QImage roomPicture(double brightness, QSizeF size, double scale);
    // The opaque colour of that picture at `at`, worked out as the painter composes its layers.
    static QColor roomColour(double brightness, QSizeF size, QPointF at);
    // Where the warm glow is centred, 22 % down the middle.
    static QPointF lampPoint(QSizeF size);

    double brightness() const { return m_target; }
    void setBrightness(double brightness);
    bool hasPoof() const { return m_hasPoof; }
    void setHasPoof(bool hasPoof);
    double poofAt() const { return m_poofAt; }
    void setPoofAt(double poofAt);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    ViewClock* clock() const { return m_clock; }
    void setClock(ViewClock* clock);

signals:
    void brightnessChanged();
    void poofChanged();
    void reduceMotionChanged();
    void clockChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    double now() const;
    double shownBrightness(double t) const;
    double shownFlash(double t) const;
    bool moving(double t) const;
    // Asks for a frame and, while something moves, for the next one after each frame shown.
    void wake();
    void onFrame();

    SystemClock m_systemClock;
    QPointer<ViewClock> m_clock;
    double m_target = 0;
    double m_from = 0;
    double m_changeAt = -1e300;
    bool m_hasPoof = false;
    double m_poofAt = 0;
    bool m_reduceMotion = false;
    // Paced in real time; ages are taken on `clock`.
    FrameDriver m_frames{*this, minimumFrameMilliseconds};
    // The picture last drawn: redrawn only when its brightness or size changed.
    double m_paintedBrightness = -1;
    QSizeF m_paintedSize;
    bool m_flashShown = false;
};
