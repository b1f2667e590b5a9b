#pragma once

#include <QObject>

namespace UpdateStates {
Q_NAMESPACE

// What the updater is doing, as its own window shows it. Idle shows nothing: a scheduled check stays
// idle unless it finds an update.
enum class UpdateState {
    idle,
    checking,    // a check the user asked for
    found,       // a newer signed build waits for the user's word; nothing is downloaded yet
    downloading, // the user said yes: downloading it and checking it against the signed manifest
    waiting,     // downloaded and verified; the application holds the install back until it is free
    installing,  // handed to the quit path, which replaces the install and starts the new program
    saved,       // downloaded for an install that only the package manager may replace
    upToDate,    // a check the user asked for found nothing newer
    failed,      // a check the user asked for, or the download, failed
};
Q_ENUM_NS(UpdateState)

} // namespace UpdateStates

using UpdateStates::UpdateState;
