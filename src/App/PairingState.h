#pragma once

#include <QDateTime>
#include <QString>

// A link-button pairing in progress.
struct PairingState {
    // How long the player has to press the Bridge's link button.
    static constexpr double limitSeconds = 90;

    QString name;       // the Bridge's name when one was given, else its host
    QDateTime deadline; // wall-clock time at which the attempt gives up; for display only

    friend bool operator==(const PairingState&, const PairingState&) = default;
};
