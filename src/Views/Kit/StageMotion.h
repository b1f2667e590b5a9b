#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// How the stage moves: its one spring and its ease-out, as easing curves that QML animations take,
// with the lengths of each motion. QML reaches them through the singleton.
//
// The spring is critically damped (damping fraction 1), so it never overshoots and its shape is the
// same for every response; only its length scales. It runs as a NumberAnimation along that shape
// rather than as a SpringAnimation: the latter speaks in its own stiffness and damping units, not in a
// response and a damping fraction, and stops only once its speed falls below a threshold, whereas a
// curve with a known length ends exactly and lets the stage stop asking for frames.
class StageMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QEasingCurve spring READ springCurve CONSTANT)
    Q_PROPERTY(QEasingCurve easeOut READ easeOutCurve CONSTANT)
    Q_PROPERTY(double layoutResponse READ readLayoutResponse CONSTANT)
    Q_PROPERTY(double countdownResponse READ readCountdownResponse CONSTANT)
    Q_PROPERTY(int calloutMilliseconds READ readCalloutMilliseconds CONSTANT)
    Q_PROPERTY(int meterMilliseconds READ readMeterMilliseconds CONSTANT)
    Q_PROPERTY(int rollMilliseconds READ readRollMilliseconds CONSTANT)

public:
    using QObject::QObject;

    // The geometry's spring on a change of the phase or of the game, and the countdown badge's.
    static constexpr double layoutResponse = 0.35;
    static constexpr double countdownResponse = 0.3;
    static constexpr int calloutMilliseconds = 150;
    static constexpr int meterMilliseconds = 120;
    // A digit of the watts readout rolls briefly: it has landed well before the next reading, so
    // that the window is still between readings rather than redrawing through the whole session.
    static constexpr int rollMilliseconds = 120;
    // The spring ends where less than half a percent of its way is left, too little to see.
    static constexpr double springRemainder = 0.005;

    // How far a critically damped spring released from rest has come at `progress` (0...1) of its
    // length: 0 at 0, 1 at 1, rising all the way. Outside 0...1 it holds at its ends.
    static double springProgress(double progress);
    // The length of the spring with `response` seconds (the period it would swing with undamped).
    static int springMilliseconds(double response);
    static QEasingCurve springCurve();
    // The usual ease-out, a cubic Bézier through (0.58, 1).
    static QEasingCurve easeOutCurve();

    Q_INVOKABLE int springLength(double response) const { return springMilliseconds(response); }
    double readLayoutResponse() const { return layoutResponse; }
    double readCountdownResponse() const { return countdownResponse; }
    int readCalloutMilliseconds() const { return calloutMilliseconds; }
    int readMeterMilliseconds() const { return meterMilliseconds; }
    int readRollMilliseconds() const { return rollMilliseconds; }
};
