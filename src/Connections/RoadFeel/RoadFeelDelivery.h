#pragma once

#include "GeneratorCore/Generator/RattleLevel.h"
#include "GeneratorCore/RoadFeel/FECRoadFeel.h"

#include <cstdint>
#include <optional>

// Which road-feel command the pedals should get, and when a write of it is due: writes with response are
// confirmed one at a time and back off after failures; writes without response are paced; a stop goes out
// in several copies (or until one is confirmed). A plain value: the caller passes the time in.
struct RoadFeelDelivery {
    struct Command {
        RattleLevel level = RattleLevel::off;
        double strength = 0.0;

        FECRoadFeel::Frame frame() const { return FECRoadFeel::command(level, strength); }
        // Equal exactly when the trainer would get the same bytes.
        friend bool operator==(const Command& a, const Command& b) { return a.frame() == b.frame(); }
    };

    static constexpr double refreshInterval = 2.0;    // a held rattle is written again this often
    static constexpr double stopCopyInterval = 0.15;  // between copies of a stop without response
    static constexpr double backOffStep = 0.2;        // per failure since the last success
    static constexpr double maximumBackOff = 3.0;     // the longest wait between tries of a stop
    static constexpr std::int64_t stopCopiesOwed = 3; // copies of a stop without response
    static constexpr std::int64_t failuresBeforeGivingUp = 3;

    Command desired;
    Command delivered;
    std::optional<Command> inFlight;
    std::int64_t failures = 0;
    double lastDelivery = 0.0;
    double retryAfter = 0.0;
    std::int64_t stopCopies = 0;

    // The pedals may still be rattling, or a stop is still owed.
    bool needsStop() const;
    // Three failures in a row stopped the writes of a rattle command. A stop never gives up: the
    // pedals must not go on rattling while the link is up.
    bool hasGivenUp() const { return failures >= failuresBeforeGivingUp && desired.level != RattleLevel::off; }

    // Starts over owing a stop, as a new connection or set-up does: nothing desired, the stop's copies
    // (or its confirmation) still to go out, no back-off.
    void startWithAStop();
    // Forgets the back-off and the failures: the next write may go out at once, even after giving up.
    void retryNow();
    // A stop (or rattle) is still owed, and the writes have not failed failuresBeforeGivingUp times in a row.
    bool isTryingToStop() const { return needsStop() && failures < failuresBeforeGivingUp; }

    void request(RattleLevel level, double strength);
    // The command to write now, or nothing; a write with response is then in flight until acknowledge().
    std::optional<Command> nextWrite(double now, bool withResponse);
    void acknowledge(bool success, double now);
};
