#pragma once

#include "GeneratorCore/Generator/RattleLevel.h"
#include "Platform/SystemClock.h"
#include "Views/FrameDriver.h"
#include "Views/ViewClock.h"

#include <QPainterPath>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The light bulb hanging over the stage: cord, ribbed socket and glass whose halo, glass and filament
// follow the light; it swings and jitters while the pedals rattle, and after a blow-out its filament
// breaks and a flash and smoke come out for 1.6 s. It asks for frames only while it moves: one per
// tick of the controller with its `clock`, else at most 60 a second; it looks at the blow-out's age on
// every frame, so it stops once the smoke is gone.
class BulbView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    Q_PROPERTY(bool blown READ blown WRITE setBlown NOTIFY blownChanged)
    // The uptime of the blow-out on `clock`, while `hasPoof`.
    Q_PROPERTY(bool hasPoof READ hasPoof WRITE setHasPoof NOTIFY poofChanged)
    Q_PROPERTY(double poofAt READ poofAt WRITE setPoofAt NOTIFY poofChanged)
    // RattleLevel as its integer value.
    Q_PROPERTY(int rattle READ rattle WRITE setRattle NOTIFY rattleChanged)
    Q_PROPERTY(double cord READ cord WRITE setCord NOTIFY shapeChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The controller's clock and ticks; without one the system's steady clock.
    Q_PROPERTY(ViewClock* clock READ clock WRITE setClock NOTIFY clockChanged)
    // True while the bulb asks for frames.
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY blownChanged)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY brightnessChanged)

public:
    static constexpr double smokeSeconds = 1.6;
    static constexpr int minimumFrameMilliseconds = 17;
    static constexpr double socketHeight = 29;

    // The drawn light level: 0 when blown, else the brightness clamped to 0...1 (0 when not a number).
    static double level(double brightness, bool blown);
    static bool moving(RattleLevel rattle, bool hasPoof, double poofAge);
    // The glass outline, ball and neck, for a rectangle.
    static QPainterPath bulbPath(const QRectF& rect);
    // The support wires and the coil; a broken coil leaves out its fourth arc.
    static QPainterPath filamentPath(const QRectF& rect, bool broken);
    // The assembly's layout size: cord, socket and glass.
    static QSizeF assemblySize(double cord, double radius);
    // Where the glass area lies in an item of `width`, the cord's top at the top centre, before any swing.
    static QRectF glassRect(double width, double cord, double radius);
    static QRectF filamentRect(const QRectF& glass, double radius);

    explicit BulbView(QQuickItem* parent = nullptr);

    double brightness() const { return m_brightness; }
    void setBrightness(double brightness);
    bool blown() const { return m_blown; }
    void setBlown(bool blown);
    bool hasPoof() const { return m_hasPoof; }
    void setHasPoof(bool hasPoof);
    double poofAt() const { return m_poofAt; }
    void setPoofAt(double poofAt);
    int rattle() const { return static_cast<int>(m_rattle); }
    void setRattle(int rattle);
    double cord() const { return m_cord; }
    void setCord(double cord);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    ViewClock* clock() const { return m_clock; }
    void setClock(ViewClock* clock);
    bool animating() const { return m_frames.running(); }
    QString accessibleName() const;
    QString accessibleValue() const;

    void paint(QPainter* painter) override;

signals:
    void brightnessChanged();
    void blownChanged();
    void poofChanged();
    void rattleChanged();
    void shapeChanged();
    void reduceMotionChanged();
    void clockChanged();
    void animatingChanged();

private:
    double now() const;
    bool movingNow() const;
    void wake();
    void onFrame();
    void paintSmoke(QPainter* painter, const QRectF& glass, double since) const;

    SystemClock m_systemClock;
    QPointer<ViewClock> m_clock;
    double m_brightness = 0;
    bool m_blown = false;
    bool m_hasPoof = false;
    double m_poofAt = 0;
    RattleLevel m_rattle = RattleLevel::off;
    double m_cord = 70;
    double m_radius = 70;
    bool m_reduceMotion = false;
    FrameDriver m_frames{*this, minimumFrameMilliseconds};
};
