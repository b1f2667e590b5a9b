/*
 * Turns the setup screen's flags and numbers into states, styles and texts, without keeping any
 * state of its own. In the state functions the order of the tests is the priority: the first
 * condition that holds decides, and the last return is the fallback.
 */
#include "Views/Setup/SetupRules.h"

#include "App/PairingState.h"
#include "GeneratorCore/Hue/HueEntertainmentArea.h"
#include "Views/Kit/Theme.h"

#include <algorithm>
#include <cmath>

namespace {

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

} // namespace

SocketStyle SetupRules::socketStyle(bool ready, bool focused)
{
    // Ready beats focused for the colour, while fill, rim and title follow focus alone. A socket
    // that is both is green with the wide 3.0 rim.
    const QColor color = ready ? Theme::green() : focused ? Theme::amber() : white(0.35);
    return {
        .color = color,
        .symbolColor = ready || focused ? color : white(0.45),
        .fillOpacity = focused ? 0.16 : 0.07,
        .rimWidth = focused ? 3.0 : 1.5,
        .glow = ready || focused,
        .badge = ready,
        .titleOpacity = focused ? 1.0 : 0.55,
    };
}

bool SetupRules::firstCableLive(bool bikeReady)
{
    return bikeReady;
}

// A ready Bridge alone does not light this cable, so the second is never live while the first is
// dark.
bool SetupRules::secondCableLive(bool bikeReady, bool bridgeReady)
{
    return bikeReady && bridgeReady;
}

SetupRules::BikeState SetupRules::bikeState(bool demo, bool hasConnectedName, bool connecting)
{
    if (demo)
        return BikeState::Demo;
    if (hasConnectedName)
        return BikeState::Connected;
    if (connecting)
        return BikeState::Connecting;
    return BikeState::Searching;
}

// Reconnecting is tested before connected, so it shows even if the connected flag is still set.
SetupRules::BridgeState SetupRules::bridgeState(bool demo, bool reconnecting, bool hueConnected, bool pairing)
{
    if (demo)
        return BridgeState::Demo;
    if (reconnecting)
        return BridgeState::Reconnecting;
    if (hueConnected)
        return BridgeState::Connected;
    if (pairing)
        return BridgeState::Pairing;
    return BridgeState::Discovery;
}

// The demo needs no Bridge, but it can still land in the room picker when there are no areas or
// one is being created.
SetupRules::LampsState SetupRules::lampsState(bool demo, bool hueConnected, bool noAreas, bool creating)
{
    if (!demo && !hueConnected)
        return LampsState::BridgeFirst;
    if (noAreas || creating)
        return LampsState::RoomPicker;
    return LampsState::Chooser;
}

QString SetupRules::distanceWords(qint64 rssi)
{
    // The bounds are exclusive: -60 already reads as nearby, and -80 as far away.
    if (rssi > -60)
        return QStringLiteral("Right next to you");
    if (rssi > -80)
        return QStringLiteral("Nearby");
    return QStringLiteral("Far away");
}

QString SetupRules::archetypeSymbol(const QString& archetype)
{
    // Matches parts of words, case-sensitively, and the first hit wins: a name with both "strip"
    // and "ceiling" gets the strip symbol.
    const auto has = [&](const char* word) { return archetype.contains(QLatin1String(word), Qt::CaseSensitive); };
    if (has("strip"))
        return QStringLiteral("light.strip.2");
    if (has("pendant") || has("ceiling"))
        return QStringLiteral("lamp.ceiling.fill");
    if (has("floor"))
        return QStringLiteral("lamp.floor.fill");
    if (has("desk") || has("table"))
        return QStringLiteral("lamp.desk.fill");
    return QStringLiteral("lightbulb.fill");
}

QString SetupRules::memberCountText(qsizetype members)
{
    const qsizetype shown = std::clamp<qsizetype>(members, 0, HueEntertainmentArea::maximumLamps);
    return QString::number(shown) + (members == 1 ? QStringLiteral(" lamp") : QStringLiteral(" lamps"));
}

int SetupRules::lampColumns(qsizetype lamps)
{
    // At least one column, even for no lamps, so a layout can divide by the result.
    return static_cast<int>(std::clamp<qsizetype>(lamps, 1, maximumLampColumns));
}

int SetupRules::ringSeconds(double secondsLeft)
{
    // Written as a negation so that NaN, which fails every comparison, also yields 0.
    if (!(secondsLeft > 0))
        return 0;
    // Rounds up, so 0.2 seconds still shows 1 and 0 appears only when the time is over. The cap
    // keeps the value within an int.
    return static_cast<int>(std::ceil(std::min(secondsLeft, 1e9)));
}

double SetupRules::ringFraction(double secondsLeft)
{
    if (!(secondsLeft > 0))
        return 0;
    // More time than the limit still gives a full ring, not more than one turn.
    return std::min(secondsLeft / PairingState::limitSeconds, 1.0);
}

QString SetupRules::discoveryLine(const QString& hueMessage, const QString& discoveryMessage)
{
    return hueMessage.isEmpty() ? discoveryMessage : hueMessage;
}

QString SetupRules::wattsText(double watts, bool fresh)
{
    if (!fresh || !std::isfinite(watts))
        return QStringLiteral("\u2013");
    // Cuts toward zero, so 199.9 shows 199. Going through an integer turns -0.5 into "0" rather
    // than "-0", and the clamp keeps huge values within its range.
    return QString::number(static_cast<qint64>(std::trunc(std::clamp(watts, -1e15, 1e15))));
}
