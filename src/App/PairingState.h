#pragma once

#include <QDateTime>
#include <QString>

// A link-button pairing in progress.
struct PairingState {
    QString name;       // the Bridge's name when one was given, else its host
    QDateTime deadline; // wall-clock time at which the attempt gives up
    double until = 0;   // the same moment as an uptime of the controller's clock, which never steps

    friend bool operator==(const PairingState&, const PairingState&) = default;
};
