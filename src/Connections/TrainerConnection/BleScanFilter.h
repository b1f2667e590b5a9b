#pragma once

#include <QBluetoothUuid>
#include <QList>
#include <QStringList>

// What a scan reports: peripherals that advertise any of `services`, and the peripherals named in
// `addresses` whatever they advertise. An empty filter reports nothing.
struct BleScanFilter {
    QList<QBluetoothUuid> services;
    QStringList addresses;

    bool isEmpty() const { return services.isEmpty() && addresses.isEmpty(); }
    bool matches(const QString& address, const QList<QBluetoothUuid>& advertised) const;

    friend bool operator==(const BleScanFilter&, const BleScanFilter&) = default;
};
