#pragma once

#include "Connections/TrainerConnection/BleAdvertisement.h"
#include "Connections/TrainerConnection/BleCharacteristic.h"
#include "Connections/TrainerConnection/BleScanFilter.h"
#include "Connections/TrainerConnection/BleService.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// What the Bluetooth system can do now.
enum class BleCentralState {
    unknown,            // starting, or not yet reported
    unsupported,        // this computer has no Bluetooth LE adapter
    serviceUnavailable, // the adapter is there, but the Bluetooth service (BlueZ) is not running
    poweredOff,
    poweredOn,
};

// A failure's description as the platform words it; absent for success.
using BleError = std::optional<QString>;

enum class BleWriteType { withResponse, withoutResponse };

// The program's Bluetooth LE central: scanning, connections and the GATT operations on connected
// peripherals, each named by its upper-case Bluetooth address. Every result comes back as a signal,
// later, on the main thread: never inside the call that asked for it. The link logic talks only to this
// interface; QtBleCentral is the real one, tests use a scripted fake.
class BleCentral : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The state last reported by stateChanged (unknown before the first report).
    virtual BleCentralState state() const = 0;

    // Starts scanning, or changes the filter of the running scan. Every advertisement that matches is
    // reported, repeats included, so each gives a fresh signal strength.
    virtual void startScan(const BleScanFilter& filter) = 0;
    virtual void stopScan() = 0;

    // Connects to a peripheral; answered by connected or connectFailed. The central adds no time limit.
    virtual void connectPeripheral(const QString& address) = 0;
    // Ends a connection or a connection attempt. Reports nothing.
    virtual void cancelConnection(const QString& address) = 0;

    // Answered by servicesDiscovered; the services come without their characteristics.
    virtual void discoverServices(const QString& address) = 0;
    // Answered by characteristicsDiscovered with all the service's characteristics, in the service's order.
    virtual void discoverCharacteristics(const QString& address, const QBluetoothUuid& service) = 0;
    // Answered by valueUpdated.
    virtual void readValue(const QString& address, const BleCharacteristic& characteristic) = 0;
    // Answered by notificationStateChanged; then every notification arrives as valueUpdated.
    virtual void setNotify(const QString& address, const BleCharacteristic& characteristic, bool enabled) = 0;
    // A write with response is answered by writeCompleted; a write without response by nothing.
    virtual void writeValue(const QString& address, const BleCharacteristic& characteristic, const QByteArray& value,
                            BleWriteType type) = 0;

signals:
    void stateChanged(BleCentralState state);
    void discovered(const BleAdvertisement& advertisement);
    void connected(const QString& address);
    void connectFailed(const QString& address, const BleError& error);
    // A connection that was up has gone.
    void disconnected(const QString& address, const BleError& error);
    void servicesDiscovered(const QString& address, const QList<BleService>& services, const BleError& error);
    void characteristicsDiscovered(const QString& address, const BleService& service, const BleError& error);
    void notificationStateChanged(const QString& address, const BleCharacteristic& characteristic, bool notifying,
                                  const BleError& error);
    void valueUpdated(const QString& address, const BleCharacteristic& characteristic, const QByteArray& value,
                      const BleError& error);
    void writeCompleted(const QString& address, const BleCharacteristic& characteristic, const BleError& error);
};
