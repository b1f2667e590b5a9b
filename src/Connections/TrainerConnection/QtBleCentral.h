#pragma once

#include "Connections/TrainerConnection/BleCentral.h"
#include "Platform/ReentryGuard.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QList>
#include <QLowEnergyController>
#include <QLowEnergyService>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;
class QDBusServiceWatcher;

// The real central: Qt Bluetooth LE over BlueZ. One discovery agent for the scan, one
// QLowEnergyController per connected peripheral, one QLowEnergyService per service in use.
//
// The state comes from the system, not from Qt alone (Qt reports a missing adapter as powered off):
// BlueZ not on the system bus gives serviceUnavailable when the kernel lists an adapter and
// unsupported when it lists none; with BlueZ running, no adapter gives unsupported, else the
// adapter's power decides. The first report comes from the event loop after creation.
class QtBleCentral final : public BleCentral {
    Q_OBJECT

public:
    // `adapterFolder` is where the kernel lists its Bluetooth adapters (hci0, ...).
    explicit QtBleCentral(QString adapterFolder = QStringLiteral("/sys/class/bluetooth"), QObject* parent = nullptr);
    ~QtBleCentral() override;

    static std::function<std::unique_ptr<BleCentral>()> factory();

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

private slots:
    void probe();

private:
    // Requests are answered in the order Qt handles them, one queue per kind and service.
    struct ServiceLink {
        QLowEnergyService* service = nullptr;
        bool discoveryAsked = false;
        std::deque<QLowEnergyCharacteristic> reads;
        std::deque<QLowEnergyCharacteristic> notifies;
        std::deque<QLowEnergyCharacteristic> writes; // with response only
    };
    struct Link {
        QString address;
        QLowEnergyController* controller = nullptr;
        bool connected = false;
        bool discoveringServices = false;
        BleError lastError;
        std::map<QString, std::unique_ptr<ServiceLink>> services; // by UUID text
    };
    // Qt may answer inside the call that asked; such answers wait for the event loop.

    BleCentralState detectState();
    bool kernelListsAdapter() const;
    void dropEverything();
    void report(std::function<void()> emitIt);
    Link* link(const QString& address);
    void removeLink(const QString& address);
    ServiceLink* serviceLink(Link& link, const QBluetoothUuid& uuid);
    struct Resolved {
        ServiceLink* service;
        QLowEnergyCharacteristic characteristic;
    };
    std::optional<Resolved> resolve(const QString& address, const BleCharacteristic& characteristic);
    static BleCharacteristic describe(const QLowEnergyService& service, const QLowEnergyCharacteristic& c);
    static BleService describe(const QLowEnergyService& service);
    void watchController(const QString& address, QLowEnergyController* controller);
    void watchService(const QString& address, ServiceLink& link);
    // One handler per signal of a watched service.
    void onServiceStateChanged(const QString& address, ServiceLink& link, QLowEnergyService::ServiceState state);
    void onServiceError(const QString& address, ServiceLink& link, QLowEnergyService::ServiceError error);
    void onCharacteristicRead(const QString& address, ServiceLink& link, const QLowEnergyCharacteristic& c,
                              const QByteArray& value);
    void onCharacteristicChanged(const QString& address, ServiceLink& link, const QLowEnergyCharacteristic& c,
                                 const QByteArray& value);
    void onCharacteristicWritten(const QString& address, ServiceLink& link, const QLowEnergyCharacteristic& c);
    void onDescriptorWritten(const QString& address, ServiceLink& link, const QLowEnergyDescriptor& descriptor,
                             const QByteArray& value);
    void onDeviceSeen(const QBluetoothDeviceInfo& info);

    QString m_adapterFolder;
    BleCentralState m_state = BleCentralState::unknown;
    bool m_reported = false;
    ReentryGuard m_calls;
    QBluetoothAddress m_adapter;
    QBluetoothLocalDevice* m_local = nullptr;
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
    QDBusServiceWatcher* m_bluezWatcher = nullptr;
    BleScanFilter m_filter;
    bool m_scanWanted = false;
    static constexpr qsizetype maximumSeen = 64;
    QHash<QString, QBluetoothDeviceInfo> m_seen;
    QList<QString> m_seenOrder; // oldest first
    std::map<QString, std::unique_ptr<Link>> m_links;
};
