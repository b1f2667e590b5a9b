/*
 * Turns a snapshot of flags into per-item readiness, a start permission and one text naming the
 * first obstacle. `of` reads nothing but its argument, so equal snapshots give equal results. The
 * text is worked out apart from `canStart`: a busy Bridge, a quit under way or a phase other than
 * idle refuses a start without giving a blocker.
 */
#include "App/Readiness.h"

#include <algorithm>

namespace {

// The order of the tests decides which text is shown. Outside a demo, with no recovery and no
// reconnection, a missing bike and a missing Bridge together name only the bike.
std::optional<Readiness::Blocker> blockerOf(const Readiness::Snapshot& state, bool bikeReady)
{
    using Blocker = Readiness::Blocker;
    if (!state.demo && state.hasRecovery)
        return Blocker{QStringLiteral("Restore your lights first"), std::nullopt};
    if (state.reconnectingHue)
        return Blocker{QStringLiteral("Connecting to your Hue Bridge…"), SetupItem::bridge};
    if (!bikeReady) {
        if (state.savedBike)
            return Blocker{QStringLiteral("Pedal to wake ") + *state.savedBike, SetupItem::bike};
        return Blocker{QStringLiteral("Plug in your bike"), SetupItem::bike};
    }
    if (!state.demo && !state.hueConnected)
        return Blocker{QStringLiteral("Plug in your Hue Bridge"), SetupItem::bridge};
    if (!state.hasSelection || !state.hasArea)
        return Blocker{QStringLiteral("Pick your lamps"), SetupItem::lamps};
    if (!state.settingsValid)
        return Blocker{QStringLiteral("Fix your watt range"), std::nullopt};
    if (!state.freshPower)
        return Blocker{QStringLiteral("Pedal to wake your bike"), std::nullopt};
    return std::nullopt;
}

} // namespace

Readiness Readiness::of(const Snapshot& state)
{
    Readiness result;
    const bool bikeReady = state.demo || state.bikeConnected;
    const bool bridgeReady = state.demo || state.hueConnected;
    result.ready[static_cast<std::size_t>(SetupItem::bike)] = bikeReady;
    result.ready[static_cast<std::size_t>(SetupItem::bridge)] = bridgeReady;
    // Lamps depend on the Bridge: losing it makes this item unready too, even while a selection
    // and an area are still held.
    result.ready[static_cast<std::size_t>(SetupItem::lamps)] = bridgeReady && state.hasSelection && state.hasArea;
    result.canStart = state.phase == SessionPhase::idle && !state.quitting && !state.hueBusy && state.settingsValid &&
                      result.allReady() && state.freshPower && (state.demo || !state.hasRecovery);
    result.blocker = blockerOf(state, bikeReady);
    return result;
}

bool Readiness::allReady() const
{
    return std::all_of(ready.begin(), ready.end(), [](bool item) { return item; });
}

std::optional<SetupItem> Readiness::firstNotReady() const
{
    for (const SetupItem item : allSetupItems) {
        if (!isReady(item))
            return item;
    }
    return std::nullopt;
}
