#pragma once

#include "Connections/TrainerConnection/BleCharacteristic.h"
#include "Connections/TrainerConnection/BleService.h"

#include <QBluetoothUuid>
#include <QByteArrayView>
#include <QList>
#include <QLoggingCategory>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(roadFeelLog)

// The FE-C road-feel channel of a Tacx trainer: the characteristic that takes the commands, and the one
// that notifies the trainer's responses when the service has it.
struct RoadFeelChannel {
    static const QBluetoothUuid fecService;
    static const QBluetoothUuid fecNotify;
    static const QBluetoothUuid fecWrite;
    // A private service: its presence marks a bike that uses its maker's own road-feel protocol, which
    // this program does not drive.
    static const QBluetoothUuid tacxTrainerService;
    // The services whose characteristics the trainer link discovers in full for road feel.
    static const QList<QBluetoothUuid> serviceUUIDs;

    BleCharacteristic characteristic;
    std::optional<BleCharacteristic> responses;

    // Only the first fecWrite characteristic is looked at; it must take writes with or without response.
    static std::optional<RoadFeelChannel> find(const BleService& service);

    // Commands ask for a response whenever the characteristic takes one.
    bool writesWithResponse() const { return characteristic.has(BleCharacteristic::Property::Write); }

    static void logResponse(QByteArrayView response);
    static void logError(const QString& errorDescription);

    friend bool operator==(const RoadFeelChannel&, const RoadFeelChannel&) = default;
};
