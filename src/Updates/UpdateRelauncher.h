#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

// How a downloaded update takes over from the running program. The shell implements it on its quit
// gate; tests script it.
class UpdateRelauncher {
public:
    // Runs with whether the lamps came back: false while a light-recovery record is on disk. Yields
    // whether the new program was started.
    using Install = std::function<QCoro::Task<bool>(bool lampsRestored)>;

    virtual ~UpdateRelauncher() = default;

    // Quits through the application's orderly quit path; once the controller has finished it (the
    // lamps restored or the recovery record left on disk), awaits `install`, and then the
    // application exits.
    virtual void quitForUpdate(Install install) = 0;

    // Starts `program` on its own, to take over once this process has exited.
    virtual bool launchDetached(const QString& program, const QStringList& arguments) = 0;
};
