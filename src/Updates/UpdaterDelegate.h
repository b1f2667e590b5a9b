#pragma once

#include "Updates/UpdateError.h"
#include "Updates/UpdateItem.h"

#include <functional>
#include <optional>

class Updater;

// Whether the user asked for a check or the updater's own schedule started it.
enum class UpdateCheck { userInitiated, scheduled };

// The two questions an updater asks the application. Both are asked on the main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // Absent lets the check run; an error refuses it, and the updater shows that error for a check the
    // user asked for.
    virtual std::optional<UpdateError> mayPerformUpdateCheck(Updater& updater, UpdateCheck check) = 0;

    // Asked once an update is downloaded and verified, before it is installed. True holds it back: the
    // updater then installs only when `install` is called, and calling it later is the only way the
    // update goes on. False lets the updater install at once.
    virtual bool shouldPostponeRelaunchForUpdate(Updater& updater, const UpdateItem& item,
                                                 std::function<void()> install) = 0;
};
