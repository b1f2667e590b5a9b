#pragma once

#include "App/SessionPhase.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"
#include "GeneratorCore/Generator/GeneratorMode.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The stage screen's rules as pure functions: the callout, the clock, the figures, the layout's
// heights, the steppers' ranges and what is spoken. C++ calls the static functions; QML reaches them
// through the singleton, with phases, conditions and modes as the controller publishes them.
class StageRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double fullWattsLower READ fullWattsLower CONSTANT)
    Q_PROPERTY(double fullWattsUpper READ fullWattsUpper CONSTANT)
    Q_PROPERTY(double lowerWattsLower READ lowerWattsLower CONSTANT)
    Q_PROPERTY(double upperWattsUpper READ upperWattsUpper CONSTANT)
    Q_PROPERTY(double durationLower READ durationLower CONSTANT)
    Q_PROPERTY(double durationUpper READ durationUpper CONSTANT)
    Q_PROPERTY(double initialLowerHeight READ readInitialLowerHeight CONSTANT)

public:
    using QObject::QObject;

    struct Callout {
        QString text;
        QColor color;

        friend bool operator==(const Callout&, const Callout&) = default;
    };

    // A stepper's bounds.
    struct Range {
        double lower = 0;
        double upper = 0;

        friend bool operator==(const Range&, const Range&) = default;
    };

    static constexpr double compactBelow = 720;
    static constexpr double initialLowerHeight = 560;

    static Callout callout(SessionPhase phase, GeneratorCondition condition, GeneratorMode mode, double brightness);
    // Whole minutes and two-digit seconds of the time rounded down; "0:00" for a negative or non-finite time.
    Q_INVOKABLE static QString clock(double seconds);
    // A fraction 0...1 as a whole percent: clamped, then rounded half away from zero; 0 when not finite.
    static int percent(double fraction);
    // The share of the round spent in the zone, as the HUD and the result show it.
    static int zonePercent(double inRange, double elapsed);
    Q_INVOKABLE static bool compact(double stageHeight) { return stageHeight < compactBelow; }
    Q_INVOKABLE static double bulbHeight(double stageHeight, double lowerHeight);

    static Range fullWattsRange() { return {50, 600}; }
    static Range lowerWattsRange(double upperWatts);
    static Range upperWattsRange(double lowerWatts);
    static Range durationRange() { return {15, 600}; }
    Q_INVOKABLE static int demoSliderMaximum(double upperWatts);

    Q_INVOKABLE static QString bestStreakText(double bestStreak);
    static QString lastedTitle(GeneratorCondition condition);
    static QString againTitle(GeneratorCondition condition);

    // What the stage says when the phase becomes `phase`; none for the phases that say nothing.
    static std::optional<QString> phaseAnnouncement(SessionPhase phase, const QString& statusNote,
                                                    const QString& calloutText, GeneratorMode mode, int zonePercent);
    static std::optional<QString> countdownAnnouncement(SessionPhase phase, int countdown);
    static std::optional<QString> conditionAnnouncement(SessionPhase phase, GeneratorCondition condition);

    // For QML: conditions and modes as their texts, phases as the enumeration; an empty text for none.
    Q_INVOKABLE QString calloutText(int phase, const QString& condition, const QString& mode, double brightness) const;
    Q_INVOKABLE QColor calloutColor(int phase, const QString& condition, const QString& mode, double brightness) const;
    double fullWattsLower() const { return fullWattsRange().lower; }
    double fullWattsUpper() const { return fullWattsRange().upper; }
    double lowerWattsLower() const { return lowerWattsRange(0).lower; }
    double upperWattsUpper() const { return upperWattsRange(0).upper; }
    double durationLower() const { return durationRange().lower; }
    double durationUpper() const { return durationRange().upper; }
    double readInitialLowerHeight() const { return initialLowerHeight; }
    Q_INVOKABLE int percentOf(double fraction) const { return percent(fraction); }
    Q_INVOKABLE int zone(double inRange, double elapsed) const { return zonePercent(inRange, elapsed); }
    Q_INVOKABLE double lowerWattsUpper(double upperWatts) const { return lowerWattsRange(upperWatts).upper; }
    Q_INVOKABLE double upperWattsLower(double lowerWatts) const { return upperWattsRange(lowerWatts).lower; }
    Q_INVOKABLE QString lastedTitleFor(const QString& condition) const;
    Q_INVOKABLE QString againTitleFor(const QString& condition) const;
    Q_INVOKABLE QString phaseMessage(int phase, const QString& statusNote, const QString& condition,
                                     const QString& mode, double brightness, int zonePercent) const;
    Q_INVOKABLE QString countdownMessage(int phase, int countdown) const;
    Q_INVOKABLE QString conditionMessage(int phase, const QString& condition) const;
};
