#pragma once

#include "GeneratorCore/Generator/RattleLevel.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The rattle wobble: a swing angle and a displacement for a time t in seconds, a few sines each.
// Pure and allocation-free, so a drawn item may call the static functions for every frame from any
// thread; QML reaches them through the singleton. Only differences of t matter.
class Shake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static double swingAmplitude(RattleLevel level, bool reduceMotion);
    static double offsetAmplitude(RattleLevel level, bool reduceMotion);
    // Radians.
    static double swing(double t, RattleLevel level, bool reduceMotion);
    // Width is the horizontal, height the vertical displacement, in points.
    static QSizeF offset(double t, RattleLevel level, bool reduceMotion);

    // For QML: the level as its integer value (anything but 0...2 gives no wobble), the swing in
    // degrees as an item's rotation takes it.
    Q_INVOKABLE double swingDegrees(double t, int level, bool reduceMotion) const;
    Q_INVOKABLE QSizeF offsetAt(double t, int level, bool reduceMotion) const;
};
