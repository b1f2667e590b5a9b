#pragma once

#include <QString>

// Keeps the computer from going idle-to-sleep while something the user started runs. A user's own
// suspend is never blocked. Failures are logged only; the caller never waits on it.
class ProcessActivity {
public:
    virtual ~ProcessActivity() = default;

    // Idempotent while held; `reason` is shown by the desktop where it lists what holds it.
    virtual void begin(const QString& reason) = 0;
    // Releases what begin() took; does nothing when nothing is held.
    virtual void end() = 0;
};
