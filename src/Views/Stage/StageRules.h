#pragma once

#include "App/SessionPhase.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"
#include "GeneratorCore/Generator/GeneratorMode.h"
#include "Views/Stage/StageAnnouncement.h"
#include "Views/Stage/StageCallout.h"
#include "Views/Stage/StageRange.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The stage screen's rules as pure functions: the callout, the clock, the figures, the layout's
// heights, the steppers' ranges and what is spoken. Each rule is one static function that C++ calls and
// QML reaches through the singleton by the same name, with the controller's phases, conditions and modes
// as they are published; a value QML passes that names none reads as the idle phase, the idle condition
// or the free ride.
class StageRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(StageRange fullWattsRange READ fullWattsRange CONSTANT)
    Q_PROPERTY(StageRange durationRange READ durationRange CONSTANT)
    Q_PROPERTY(double initialLowerHeight READ readInitialLowerHeight CONSTANT)

public:
    using QObject::QObject;

    using Callout = StageCallout;
    using Range = StageRange;
    using Announcement = StageAnnouncement;

    static constexpr double compactBelow = 720;
    static constexpr double initialLowerHeight = 560;

    Q_INVOKABLE static StageCallout callout(SessionPhase phase, GeneratorCondition condition, GeneratorMode mode,
                                            double brightness);
    // Whole minutes and two-digit seconds of the time rounded down; "0:00" for a negative or non-finite time.
    Q_INVOKABLE static QString clock(double seconds);
    // A fraction 0...1 as a whole percent: clamped, then rounded half away from zero; 0 when not finite.
    Q_INVOKABLE static int percent(double fraction);
    // The share of the round spent in the zone, as the HUD and the result show it.
    Q_INVOKABLE static int zonePercent(double inRange, double elapsed);
    Q_INVOKABLE static bool compact(double stageHeight) { return stageHeight < compactBelow; }
    Q_INVOKABLE static double bulbHeight(double stageHeight, double lowerHeight);

    static StageRange fullWattsRange() { return {50, 600}; }
    Q_INVOKABLE static StageRange lowerWattsRange(double upperWatts);
    Q_INVOKABLE static StageRange upperWattsRange(double lowerWatts);
    static StageRange durationRange() { return {15, 600}; }
    Q_INVOKABLE static int demoSliderMaximum(double upperWatts);

    Q_INVOKABLE static QString bestStreakText(double bestStreak);
    Q_INVOKABLE static QString lastedTitle(GeneratorCondition condition);
    Q_INVOKABLE static QString againTitle(GeneratorCondition condition);

    // What the stage says when the phase becomes `phase`; none for the phases that say nothing.
    Q_INVOKABLE static StageAnnouncement phaseAnnouncement(SessionPhase phase, const QString& statusNote,
                                                           const QString& calloutText, GeneratorMode mode,
                                                           int zonePercent);
    Q_INVOKABLE static StageAnnouncement countdownAnnouncement(SessionPhase phase, int countdown);
    Q_INVOKABLE static StageAnnouncement conditionAnnouncement(SessionPhase phase, GeneratorCondition condition);

    double readInitialLowerHeight() const { return initialLowerHeight; }
};
