#pragma once

#include <QDateTime>
#include <QString>

// A link-button pairing in progress.
struct PairingState {
    QString name;       // the Bridge's name when one was given, else its host
    QDateTime deadline; // wall-clock time at which the attempt gives up

    friend bool operator==(const PairingState&, const PairingState&) = default;
};
