#pragma once

#include "App/RecoveryRecord.h"
#include "Connections/HueAPI/HueAPI.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "Platform/CancelToken.h"
#include "Platform/Clock.h"
#include "Platform/LifetimeWatch.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <optional>

// The Bridge's part of putting the lamps of a light-recovery record back: stop the area's stream when
// it is ours, write each lamp's captured state (or leave the session's lamps on), and keep what could
// not be restored in the record on disk.
namespace LightRestore {

struct Outcome {
    bool ended = false;                      // the watched owner went meanwhile: nothing more may be done
    bool recordChanged = false;              // the record on disk became `remaining`
    std::optional<RecoveryRecord> remaining; // the lamps still owed when recordChanged; none when all are back
    std::optional<QString> report;           // the text for the banner, if any
    std::optional<HueInventory> before;      // the inventory read first, when the record changed
};

// Restores `record` through `client`, the Bridge it was written for. Lamps in `lightsOn` are left on at
// 70 % instead of their captured state. Requests end with `requests`; a cancel of `token` stops after
// the lamp being written and keeps the rest. `recordPath` is the record's place on disk.
QCoro::Task<Outcome> restore(std::shared_ptr<HueAPI> client, RecoveryRecord record, QSet<QString> lightsOn,
                             Result<QString> recordPath, Clock& clock, CancelToken requests, CancelToken token,
                             LifetimeWatch alive);

} // namespace LightRestore
