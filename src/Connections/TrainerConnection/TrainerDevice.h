#pragma once

#include <QMetaType>
#include <QString>

// One trainer found by scanning; the bike panel lists them by `id`.
struct TrainerDevice {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(qint64 rssi MEMBER rssi CONSTANT)

public:
    QString id;      // the Bluetooth address, upper case
    QString name;    // the advertised name, else "Power meter"
    qint64 rssi = 0; // signal strength of the latest advertisement, dBm

    friend bool operator==(const TrainerDevice&, const TrainerDevice&) = default;
};
