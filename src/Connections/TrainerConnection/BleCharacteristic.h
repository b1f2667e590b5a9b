#pragma once

#include <QBluetoothUuid>
#include <QLowEnergyCharacteristic>

// One characteristic of a discovered service, as the central reports it. It is named by its service and
// its position in that service's list, so two characteristics with one UUID stay apart.
struct BleCharacteristic {
    using Property = QLowEnergyCharacteristic::PropertyType;

    QBluetoothUuid service;
    int index = -1;
    QBluetoothUuid uuid;
    QLowEnergyCharacteristic::PropertyTypes properties;

    bool has(Property property) const { return properties.testFlag(property); }

    friend bool operator==(const BleCharacteristic& a, const BleCharacteristic& b)
    {
        return a.service == b.service && a.index == b.index && a.uuid == b.uuid;
    }
};
