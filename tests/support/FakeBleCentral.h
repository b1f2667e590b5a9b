#pragma once

#include "Connections/TrainerConnection/BleCentral.h"
#include "Platform/Clock.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>

// A scripted Bluetooth LE central for tests, in place of QtBleCentral.
//
// Script: addPeripheral() describes a peripheral (its advertisement, its GATT services with their
// characteristics and readable values, how it answers). The test then acts as the radio: setState(),
// advertise(), drop(), notify(), completeConnect(), answerWrite().
//
// Asynchrony: like the real central, the fake never answers inside a call. Every answer and every
// scripted event is queued; deliver() hands them to the listeners in order, with whatever they cause,
// until nothing is left. Tests call deliver() after each step (and after advancing a manual clock).
//
// Record: calls() lists every request in order as short texts ("scan 1818,1826 | AA:..",
// "stopScan", "connect AA:..", "cancel AA:..", "services AA:..", "characteristics AA:.. 1818",
// "read AA:.. 2a26", "notify AA:.. 2a63 on", "write AA:.. 6e40fec3 a4094f... response");
// writes() keeps each write with the clock's time when a clock was given.
class FakeBleCentral final : public BleCentral {
    Q_OBJECT

public:
    struct Characteristic {
        QBluetoothUuid uuid;
        QLowEnergyCharacteristic::PropertyTypes properties;
        QByteArray value; // what a read returns
    };
    struct Service {
        QBluetoothUuid uuid;
        QList<Characteristic> characteristics;
    };
    struct Peripheral {
        QString address; // upper case
        std::optional<QString> name;
        qint64 rssi = -60;
        QList<QBluetoothUuid> advertised; // services named in its advertisements
        QList<Service> services;
        bool answersConnect = true; // false: a connect waits for completeConnect() or failConnect()
        BleError servicesError;     // service discovery fails with this
        BleError notifyError;       // switching notifications on fails with this
        QHash<QBluetoothUuid, BleError> readErrors;
    };
    enum class WriteReply { succeed, fail, hold };
    struct Write {
        double time = 0;
        QString address;
        BleCharacteristic characteristic;
        QByteArray value;
        BleWriteType type = BleWriteType::withResponse;
    };

    explicit FakeBleCentral(const Clock* clock = nullptr) : m_clock(clock) {}

    // --- script
    void addPeripheral(Peripheral peripheral);
    Peripheral& peripheral(const QString& address) { return m_peripherals[address]; }
    // Reports a new state. A state other than powered on ends the scan and every connection, quietly,
    // as the system does.
    void setState(BleCentralState state);
    // One advertisement of a scripted peripheral; it is reported when a scan runs whose filter matches.
    void advertise(const QString& address, std::optional<qint64> rssi = std::nullopt);
    // The link to a connected (or connecting) peripheral breaks.
    void drop(const QString& address, const BleError& error = std::nullopt);
    void completeConnect(const QString& address);
    void failConnect(const QString& address, const BleError& error);
    // A notification from a characteristic whose notifications are on; ignored otherwise.
    void notify(const QString& address, const QBluetoothUuid& characteristic, const QByteArray& value);
    // How writes with response are answered: each queued reply once, then `reply` for the rest.
    void setWriteReply(WriteReply reply, const QString& failure = QStringLiteral("Write failed."));
    void queueWriteReplies(const QList<WriteReply>& replies) { m_writeReplies.append(replies); }
    // Answers the oldest held write with response.
    void answerWrite(bool success, const QString& failure = QStringLiteral("Write failed."));
    int heldWrites() const { return static_cast<int>(m_heldWrites.size()); }

    // --- delivery
    // Delivers queued events until none is left; gives how many it delivered.
    int deliver();
    bool hasPendingEvents() const { return !m_events.empty(); }

    // --- record
    const QStringList& calls() const { return m_calls; }
    QStringList takeCalls() { return std::exchange(m_calls, {}); }
    const QList<Write>& writes() const { return m_writes; }
    QList<Write> takeWrites() { return std::exchange(m_writes, {}); }
    bool isScanning() const { return m_scanning; }
    const BleScanFilter& scanFilter() const { return m_filter; }
    bool isConnected(const QString& address) const { return m_connected.contains(address); }
    bool isNotifying(const QString& address, const QBluetoothUuid& characteristic) const;

    // --- BleCentral
    BleCentralState state() const override { return m_state; }
    void startScan(const BleScanFilter& filter) override;
    void stopScan() override;
    void connectPeripheral(const QString& address) override;
    void cancelConnection(const QString& address) override;
    void discoverServices(const QString& address) override;
    void discoverCharacteristics(const QString& address, const QBluetoothUuid& service) override;
    void readValue(const QString& address, const BleCharacteristic& characteristic) override;
    void setNotify(const QString& address, const BleCharacteristic& characteristic, bool enabled) override;
    void writeValue(const QString& address, const BleCharacteristic& characteristic, const QByteArray& value,
                    BleWriteType type) override;

    // The characteristic as the central names it in its events.
    std::optional<BleCharacteristic> characteristic(const QString& address, const QBluetoothUuid& uuid) const;

private:
    // A connection ended: its notifications and its unanswered writes go with it.
    void forgetLinkState(const QString& address);
    void post(std::function<void()> event) { m_events.push_back(std::move(event)); }
    std::optional<BleService> service(const QString& address, const QBluetoothUuid& uuid) const;

    const Clock* m_clock;
    BleCentralState m_state = BleCentralState::unknown;
    QHash<QString, Peripheral> m_peripherals;
    std::deque<std::function<void()>> m_events;
    QStringList m_calls;
    QList<Write> m_writes;
    bool m_scanning = false;
    BleScanFilter m_filter;
    QSet<QString> m_connecting;
    QSet<QString> m_connected;
    QSet<QString> m_notifying; // "address characteristic-uuid"
    WriteReply m_writeReply = WriteReply::succeed;
    QString m_writeFailure = QStringLiteral("Write failed.");
    QList<WriteReply> m_writeReplies;
    struct Held {
        QString address;
        BleCharacteristic characteristic;
    };
    std::deque<Held> m_heldWrites;
};
