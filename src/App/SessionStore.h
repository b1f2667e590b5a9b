#pragma once

#include "App/RecoveryRecord.h"
#include "Connections/AppError.h"
#include "Connections/Result.h"

#include <QString>

#include <optional>

// Where the light-recovery record lives and how it is read, saved and removed. The data folder comes
// in as an argument, so nothing here depends on the user's real home. Main thread; every call is a
// short blocking file operation.
namespace SessionStore {

inline constexpr const char* folderName = "Glowmill";
inline constexpr const char* fileName = "recovery.json";
// A file that cannot be read is kept under its name plus this (and "-2", "-3"... when that is taken).
inline constexpr const char* unreadableSuffix = ".unreadable";

// The user's data folder as the desktop defines it ($XDG_DATA_HOME, else ~/.local/share); empty when
// the system reports none.
QString dataLocation();

// "<dataLocation>/Glowmill/recovery.json". Refuses an empty or relative data location, so the record
// never lands at the file-system root or in the working folder.
Result<QString> recoveryURL(const QString& dataLocation);

// What a launch finds at the recovery location.
struct Loaded {
    std::optional<RecoveryRecord> record; // the restore still owed; absent when there is none
    std::optional<AppError> failure;      // why a file there could not be read
    QString setAside;                     // where that file now is; empty when it could not be moved
    bool folderUnreadable = false;        // the folder could not be looked into: a record may be there

    friend bool operator==(const Loaded&, const Loaded&) = default;
};

// Reads the record at `path`. A missing file is no record and no failure. A file that exists but
// cannot be read, or does not decode, is moved aside before this returns, so that no later save can
// overwrite the only copy of the lamps' states; so is anything there that is not a regular file (a
// link counts as what it names), which is never opened. A folder that cannot be looked into is a
// failure of its own (`folderUnreadable`), and nothing is moved.
Loaded load(const QString& path);

// Writes the record atomically (readers see the old file or the new one, never half of one), creating
// the folder first when it is missing. Success means the record is on disk and reads back as written;
// a failed write leaves the old file as it was. A record that would not read back is refused.
Result<void> save(const RecoveryRecord& record, const QString& path);

// Removes the file; a missing file is success.
Result<void> clear(const QString& path);

} // namespace SessionStore
