#pragma once

#include "Connections/Result.h"
#include "GeneratorCore/Hue/LightSnapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What must be put back on the lamps when a session did not end cleanly: written before the Bridge
// is asked to stream, deleted once every lamp is restored.
struct RecoveryRecord {
    QString bridgeID;               // the Bridge ID of the pairing in use
    QString areaID;                 // the Entertainment area the session streams
    std::optional<QString> ownerID; // this application's stream identity on the Bridge
    QList<LightSnapshot> lights;    // every lamp of the area, in snapshot order

    friend bool operator==(const RecoveryRecord&, const RecoveryRecord&) = default;

    // Whether the Bridge's streaming of the area is ours to stop: both owners present, not empty, and
    // equal regardless of letter case.
    bool mayStop(const std::optional<QString>& activeOwnerID) const;

    // One compact JSON object: "bridgeID", "areaID", "ownerID" (left out when absent) and "lights".
    QByteArray toJson() const;

    // Needs "bridgeID" and "areaID" as texts and "lights" as a list of readable snapshots; "ownerID" may
    // be absent or null. The area and every lamp must carry a Bridge resource id, since requests are
    // built from them, and every lamp's values must lie where the Bridge takes them (brightness 0 to
    // 100, xy 0 to 1, mirek 153 to 500). Other keys are ignored. Says why when the bytes cannot be read.
    static Result<RecoveryRecord> fromJson(const QByteArray& json);
};
