#pragma once

#include "App/SessionPhase.h"
#include "App/SetupItem.h"

#include <QString>

#include <array>
#include <optional>

// Which setup items are ready, whether a session can start and, when not, the first reason why: a pure
// function of a small snapshot of the controller's state.
struct Readiness {
    // The first reason a session cannot start, and the setup item that fixes it, if any.
    struct Blocker {
        QString text;
        std::optional<SetupItem> item;

        friend bool operator==(const Blocker&, const Blocker&) = default;
    };

    struct Snapshot {
        SessionPhase phase = SessionPhase::idle;
        bool quitting = false;
        bool demo = false;
        bool bikeConnected = false;
        std::optional<QString> savedBike; // the saved trainer's name; only asked for while the bike is not ready
        bool hueConnected = false;
        bool hueBusy = false;
        bool reconnectingHue = false;
        bool hasSelection = false; // at least one lamp chosen
        bool hasArea = false;      // the chosen area is in the current inventory
        bool hasRecovery = false;
        bool settingsValid = false;
        bool freshPower = false;
    };

    std::array<bool, allSetupItems.size()> ready{}; // in the order of allSetupItems
    bool canStart = false;
    std::optional<Blocker> blocker;

    friend bool operator==(const Readiness&, const Readiness&) = default;

    static Readiness of(const Snapshot& state);

    bool isReady(SetupItem item) const { return ready[static_cast<std::size_t>(item)]; }
    bool allReady() const;
    // The first item that is not ready, in socket order; none when all are.
    std::optional<SetupItem> firstNotReady() const;
};
