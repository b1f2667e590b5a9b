#pragma once

#include <QBluetoothUuid>
#include <QList>
#include <QString>

#include <optional>

// One advertisement heard by a scan.
struct BleAdvertisement {
    QString address;             // upper-case Bluetooth address, the peripheral's identity
    std::optional<QString> name; // the name the system knows for it, as received
    qint64 rssi = 0;             // dBm
    QList<QBluetoothUuid> services;

    friend bool operator==(const BleAdvertisement&, const BleAdvertisement&) = default;
};
