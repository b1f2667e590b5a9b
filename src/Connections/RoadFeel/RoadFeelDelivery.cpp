/*
 * Compares the wanted command with the last delivered one to decide when a write is due. request()
 * sets the goal and nextWrite() hands out the command; with response, acknowledge() must follow
 * before another is given, while without response handing it out counts as delivery.
 */
#include "Connections/RoadFeel/RoadFeelDelivery.h"

#include <algorithm>
#include <cmath>

bool RoadFeelDelivery::needsStop() const
{
    return desired.level != RattleLevel::off || delivered.level != RattleLevel::off || inFlight.has_value() ||
           stopCopies > 0;
}

void RoadFeelDelivery::startWithAStop()
{
    desired = {};
    retryNow();
    stopCopies = stopCopiesOwed;
}

void RoadFeelDelivery::retryNow()
{
    failures = 0;
    retryAfter = 0.0;
}

void RoadFeelDelivery::request(RattleLevel level, double strength)
{
    double limited = 0.0;
    if (level != RattleLevel::off && std::isfinite(strength))
        limited = std::clamp(strength, 0.0, 1.0);
    const Command command{level, limited};
    // A repeat leaves failures and retryAfter alone, so asking again cannot cut a back-off short.
    if (command == desired)
        return;
    desired = command;
    failures = 0;
    retryAfter = 0.0;
    stopCopies = level == RattleLevel::off ? stopCopiesOwed : 0;
}

std::optional<RoadFeelDelivery::Command> RoadFeelDelivery::nextWrite(double now, bool withResponse)
{
    if (inFlight || hasGivenUp() || now < retryAfter)
        return std::nullopt;
    const bool refreshDue = desired.level != RattleLevel::off && now - lastDelivery >= refreshInterval;
    if (desired == delivered && !refreshDue && stopCopies < 1)
        return std::nullopt;
    if (withResponse) {
        inFlight = desired;
        return desired;
    }
    delivered = desired;
    lastDelivery = now;
    if (desired.level == RattleLevel::off) {
        // From 3 owed copies, writes at 0, 0.15 and 0.3 s at the earliest bring this to 0.
        stopCopies = std::max<std::int64_t>(stopCopies - 1, 0);
        retryAfter = now + stopCopyInterval;
    }
    return desired;
}

void RoadFeelDelivery::acknowledge(bool success, double now)
{
    if (!inFlight)
        return;
    // request() may have changed desired meanwhile, so the command actually written is recorded.
    const Command command = *inFlight;
    inFlight.reset();
    if (success) {
        delivered = command;
        lastDelivery = now;
        failures = 0;
        if (command.level == RattleLevel::off)
            stopCopies = 0;
        return;
    }
    ++failures;
    // Failures 1, 2 and 3 wait 0.2, 0.4 and 0.6 s; the cap is reached at the 15th.
    retryAfter = now + std::min(backOffStep * static_cast<double>(failures), maximumBackOff);
}
