#pragma once

#include "Connections/TrainerConnection/BleCharacteristic.h"

#include <QBluetoothUuid>
#include <QList>

#include <optional>

// One service of a connected peripheral; its characteristics are known once they were discovered.
struct BleService {
    QBluetoothUuid uuid;
    std::optional<QList<BleCharacteristic>> characteristics;

    friend bool operator==(const BleService&, const BleService&) = default;
};
