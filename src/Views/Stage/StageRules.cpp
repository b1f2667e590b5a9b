/*
 * Maps the state of a session to the words, colours, figures and limits that the stage presents.
 * The functions keep no state and depend only on their arguments, so they can be called in any
 * order. callout() first replaces values outside the enumerations, then lets the phase decide, and
 * consults the condition only while running or showing a result. The numeric rules deal with
 * non-finite or out-of-range input before they convert to integers, and the announcements return
 * an empty optional when there is nothing to say.
 */
#include "Views/Stage/StageRules.h"

#include "Views/Kit/Theme.h"

#include <algorithm>
#include <cmath>

namespace {

// QML passes any number for an enumeration; one that names none reads as the first value.
SessionPhase known(SessionPhase phase)
{
    // The comparison relies on idle being the first and stopping the last phase; a phase added
    // outside that span would read as idle.
    return phase >= SessionPhase::idle && phase <= SessionPhase::stopping ? phase : SessionPhase::idle;
}

// Looks the value up in the list of conditions, so a new condition must be in that list or it
// reads as idle.
GeneratorCondition known(GeneratorCondition condition)
{
    return std::find(allGeneratorConditions.begin(), allGeneratorConditions.end(), condition) !=
                   allGeneratorConditions.end()
               ? condition
               : GeneratorCondition::idle;
}

GeneratorMode known(GeneratorMode mode)
{
    return std::find(allGeneratorModes.begin(), allGeneratorModes.end(), mode) != allGeneratorModes.end()
               ? mode
               : GeneratorMode::free;
}

StageCallout byCondition(GeneratorCondition condition, GeneratorMode mode, double brightness)
{
    const QColor white = Qt::white;
    switch (condition) {
    case GeneratorCondition::idle:
        return {QStringLiteral("Pedal!"), white};
    case GeneratorCondition::underpowered:
        return {QStringLiteral("More power!"), Theme::amber()};
    case GeneratorCondition::steady:
        if (mode == GeneratorMode::challenge)
            return {QStringLiteral("In the zone"), Theme::green()};
        // Brightness matters only here, in the steady free ride: 0.98 already counts as full, so
        // the text does not wait for exactly 1.
        return {brightness >= 0.98 ? QStringLiteral("Max power") : QStringLiteral("Powered"), Theme::glow()};
    case GeneratorCondition::overload:
        return {QStringLiteral("Too much!"), Theme::red()};
    case GeneratorCondition::blowing:
        return {QStringLiteral("Uh-oh\u2026"), Theme::red()};
    case GeneratorCondition::blown:
        return {QStringLiteral("Poof!"), Theme::red()};
    case GeneratorCondition::complete:
        return {QStringLiteral("You kept the light on!"), Theme::green()};
    }
    // Reached only by a value that no case names. Without a default case, compilers can warn when
    // a new condition is left out.
    return {QString(), white};
}

} // namespace

StageCallout StageRules::callout(SessionPhase phase, GeneratorCondition condition, GeneratorMode mode,
                                 double brightness)
{
    const QColor white = Qt::white;
    mode = known(mode);
    switch (known(phase)) {
    case SessionPhase::idle:
        return {generatorModeTitle(mode), white};
    case SessionPhase::starting:
        return {QStringLiteral("Wiring up\u2026"), white};
    case SessionPhase::countdown:
        return {QStringLiteral("Get ready"), white};
    case SessionPhase::running:
    case SessionPhase::result:
        // A result keeps the text of its final condition, so a blown bulb still reads "Poof!"
        // after the round.
        return byCondition(known(condition), mode, brightness);
    case SessionPhase::paused:
        return {QStringLiteral("Paused"), white};
    case SessionPhase::stopping:
        return {QStringLiteral("Putting your lights back\u2026"), white};
    }
    return {QString(), white};
}

// 125.9 s gives "2:05". Minutes are not split into hours, so 3600 s gives "60:00".
QString StageRules::clock(double seconds)
{
    const long long n = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(n / 60).arg(n % 60, 2, 10, QLatin1Char('0'));
}

int StageRules::percent(double fraction)
{
    if (!std::isfinite(fraction))
        return 0;
    return static_cast<int>(std::round(std::clamp(fraction, 0.0, 1.0) * 100));
}

int StageRules::zonePercent(double inRange, double elapsed)
{
    // Written as a negated comparison so that a NaN time also gives 0, as does a round that has
    // not begun. 45 s of 60 s gives 75.
    if (!(elapsed > 0) || !std::isfinite(inRange))
        return 0;
    return static_cast<int>(std::round(std::clamp(inRange * 100 / elapsed, 0.0, 100.0)));
}

// The bulb gets what the lower part leaves: 800 - 560 = 240. A compact stage of 600 would leave 40
// and is raised to 70; the cap is 320.
double StageRules::bulbHeight(double stageHeight, double lowerHeight)
{
    return std::min(std::max(stageHeight - lowerHeight, compact(stageHeight) ? 70.0 : 120.0), 320.0);
}

StageRange StageRules::lowerWattsRange(double upperWatts)
{
    // Keeps the zone at least 5 W wide where there is room: an upper edge of 180 allows 20 to 175.
    // At 22 the range shrinks to 20 to 20 instead of turning over.
    return {20, std::max(upperWatts - 5, 20.0)};
}

StageRange StageRules::upperWattsRange(double lowerWatts)
{
    // The mirror of the lower edge's rule: 120 gives 125 to 900, and from 895 up both bounds are
    // 900.
    return {std::min(lowerWatts + 5, 900.0), 900};
}

// 300 W gives 450, while 180 W would give 270 and is raised to 350. The cap of 1e9 keeps the
// conversion within a 32-bit int.
int StageRules::demoSliderMaximum(double upperWatts)
{
    const double product = upperWatts * 1.5;
    if (!std::isfinite(product) || product < 350)
        return 350;
    return static_cast<int>(std::min(std::trunc(product), 1e9));
}

QString StageRules::bestStreakText(double bestStreak)
{
    // Partial seconds are dropped, not rounded, so 12.9 gives "12s".
    const long long whole = std::isfinite(bestStreak) && bestStreak > 0 ? static_cast<long long>(bestStreak) : 0;
    return QString::number(whole) + QLatin1Char('s');
}

QString StageRules::lastedTitle(GeneratorCondition condition)
{
    return condition == GeneratorCondition::blown ? QStringLiteral("Blew it at") : QStringLiteral("Lasted");
}

QString StageRules::againTitle(GeneratorCondition condition)
{
    return condition == GeneratorCondition::blown ? QStringLiteral("Flip the breaker") : QStringLiteral("Again");
}

StageAnnouncement StageRules::phaseAnnouncement(SessionPhase phase, const QString& statusNote,
                                                const QString& calloutText, GeneratorMode mode, int zonePercent)
{
    // The phase is not passed through known() here: a value that names no phase matches no case
    // and says nothing, just as idle does.
    switch (phase) {
    case SessionPhase::running:
        return QStringLiteral("Go! You are the generator.");
    case SessionPhase::paused:
        return QStringLiteral("Paused. ") + statusNote;
    case SessionPhase::result: {
        QString message = calloutText + QStringLiteral(". ");
        // The zone share is spoken for the challenge alone, since the free ride has no zone.
        if (mode == GeneratorMode::challenge)
            message += QStringLiteral("In the zone %1 percent.").arg(zonePercent);
        return message;
    }
    case SessionPhase::stopping:
        return QStringLiteral("Putting your lights back.");
    case SessionPhase::idle:
    case SessionPhase::starting:
    case SessionPhase::countdown:
        break;
    }
    return std::nullopt;
}

StageAnnouncement StageRules::countdownAnnouncement(SessionPhase phase, int countdown)
{
    // Counts 3, 2 and 1 are spoken; 0 is silent, as is a count left over in another phase.
    if (phase != SessionPhase::countdown || countdown < 1)
        return std::nullopt;
    return QString::number(countdown);
}

// Overload is spoken only while running, although the callout also shows it with a result, when
// easing off would no longer matter.
StageAnnouncement StageRules::conditionAnnouncement(SessionPhase phase, GeneratorCondition condition)
{
    if (phase != SessionPhase::running || condition != GeneratorCondition::overload)
        return std::nullopt;
    return QStringLiteral("Too much power. Ease off the pedals.");
}
