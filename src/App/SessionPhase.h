#pragma once

#include <QObject>

namespace SessionPhases {
Q_NAMESPACE

// Where a game session stands. Idle means no session is under way.
enum class SessionPhase {
    idle,
    starting,  // validating the area, recording the lamps, opening the light stream
    countdown, // three seconds of darkness
    running,   // the engine is stepped every tick
    paused,
    result,   // the round is over; its result stays on show
    stopping, // the stream is closing and the lamps are being put back
};
Q_ENUM_NS(SessionPhase)

} // namespace SessionPhases

using SessionPhases::SessionPhase;
