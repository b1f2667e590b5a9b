#pragma once

#include "Connections/Result.h"

#include <QByteArray>
#include <QString>

// The pairing with one Bridge, as kept in the keyring.
struct HueCredentials {
    QString host;           // the Bridge address as the client used it
    QString bridgeID;       // 16 hex digits, lower case, from the Bridge's certificate
    QString applicationKey; // sent as "hue-application-key"
    QString clientKey;      // 32 hex digits: the Entertainment stream's pre-shared key

    friend bool operator==(const HueCredentials&, const HueCredentials&) = default;

    // One compact JSON object with the four keys in declaration order.
    QByteArray toJson() const;

    // Needs all four keys as texts; other keys are ignored. Says why when it cannot read the bytes.
    static Result<HueCredentials> fromJson(const QByteArray& json);
};
