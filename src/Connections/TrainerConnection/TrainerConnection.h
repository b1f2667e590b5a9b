#pragma once

#include "Connections/RoadFeel/RoadFeelDelivery.h"
#include "Connections/RoadFeel/TrainerRoadFeel.h"
#include "Connections/TrainerConnection/BleCentral.h"
#include "Connections/TrainerConnection/TrainerDevice.h"
#include "GeneratorCore/Generator/RattleLevel.h"
#include "GeneratorCore/Power/PowerReading.h"
#include "Platform/CancelToken.h"
#include "Platform/Clock.h"
#include "Platform/Preferences.h"
#include "Platform/ReentryGuard.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The program's one Bluetooth LE link to a bike trainer or power meter: finds them by scanning,
// connects the one the player picks or the one saved from last time (waiting for it without a limit,
// as a scan for its address that connects when it advertises), switches on power notifications and
// publishes every reading, reads the firmware revision, and delivers road-feel commands on the FE-C
// channel of trainers that have one. Main thread only.
class TrainerConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<TrainerDevice> devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(double watts READ watts NOTIFY readingChanged)
    Q_PROPERTY(bool roadFeelAvailable READ roadFeelAvailable NOTIFY roadFeelChanged)
    Q_PROPERTY(bool hasPrivateRoadFeel READ hasPrivateRoadFeel NOTIFY roadFeelChanged)
    // The optional states for QML, which cannot read std::optional: a text empty when absent, or a
    // "has" flag beside a value that is 0 when absent.
    Q_PROPERTY(QString connectedName READ connectedNameText NOTIFY connectedNameChanged)
    Q_PROPERTY(QString firmware READ firmwareText NOTIFY firmwareChanged)
    Q_PROPERTY(QString roadFeelIssue READ roadFeelIssueText NOTIFY roadFeelChanged)
    Q_PROPERTY(QString savedName READ savedNameText NOTIFY savedNameChanged)
    Q_PROPERTY(bool hasCadence READ hasCadence NOTIFY readingChanged)
    Q_PROPERTY(double cadence READ cadenceValue NOTIFY readingChanged)
    Q_PROPERTY(bool hasInterval READ hasInterval NOTIFY readingChanged)
    Q_PROPERTY(double interval READ intervalValue NOTIFY readingChanged)

public:
    using CentralFactory = std::function<std::unique_ptr<BleCentral>()>;

    static constexpr QBluetoothUuid cps{quint16(0x1818)};              // Cycling Power service
    static constexpr QBluetoothUuid ftms{quint16(0x1826)};             // Fitness Machine service
    static constexpr QBluetoothUuid power{quint16(0x2A63)};            // Cycling Power Measurement
    static constexpr QBluetoothUuid bike{quint16(0x2AD2)};             // Indoor Bike Data
    static constexpr QBluetoothUuid deviceInfo{quint16(0x180A)};       // Device Information service
    static constexpr QBluetoothUuid firmwareRevision{quint16(0x2A26)}; // Firmware Revision String

    static constexpr double scanLimit = 20.0;
    // Trainers listed at most; a full list keeps the strongest signals.
    static constexpr qsizetype maximumDevices = 16;
    static constexpr double connectionLimit = 15.0;
    static constexpr double reconnectDelay = 1.0;
    static constexpr double roadFeelPoll = TrainerRoadFeel::poll;
    static constexpr double writeWatchdog = TrainerRoadFeel::writeWatchdog;
    static constexpr double disconnectStopLimit = 1.5;

    // The central is made by `makeCentral` when the first scan or reconnect needs it, not before.
    TrainerConnection(Preferences& preferences, Clock& clock, CentralFactory makeCentral, QObject* parent = nullptr);
    ~TrainerConnection() override;

    // --- published state
    const QList<TrainerDevice>& devices() const { return m_devices; }
    const QString& status() const { return m_status; }
    const std::optional<QString>& connectedName() const { return m_connectedName; }
    bool scanning() const { return m_scanning; }
    bool connecting() const { return m_connecting; }
    double watts() const { return m_watts; }
    std::optional<double> cadence() const { return m_cadence; }
    std::optional<double> interval() const { return m_interval; }
    std::optional<double> lastReading() const { return m_lastReading; }
    const std::optional<QString>& firmware() const { return m_firmware; }
    bool roadFeelAvailable() const { return m_roadFeel.available(); }
    const std::optional<QString>& roadFeelIssue() const { return m_roadFeel.issue(); }
    bool hasPrivateRoadFeel() const { return m_roadFeel.hasPrivate(); }

    // Absent without a saved trainer; otherwise its saved name, or "your bike".
    std::optional<QString> savedName() const;

    // The same states as QML reads them.
    QString connectedNameText() const { return m_connectedName.value_or(QString()); }
    QString firmwareText() const { return m_firmware.value_or(QString()); }
    QString roadFeelIssueText() const { return m_roadFeel.issue().value_or(QString()); }
    QString savedNameText() const { return savedName().value_or(QString()); }
    bool hasCadence() const { return m_cadence.has_value(); }
    double cadenceValue() const { return m_cadence.value_or(0.0); }
    bool hasInterval() const { return m_interval.has_value(); }
    double intervalValue() const { return m_interval.value_or(0.0); }
    // A disconnect is running (its road-feel stop, then the clean-up).
    bool isDisconnecting() const { return m_forgetting; }

    // --- operations
    // Waits, without a time limit, for the saved trainer and connects it when it advertises.
    void reconnectSaved();
    // A 20 s scan, or one asked for once Bluetooth is ready.
    Q_INVOKABLE void scan();
    void stopScan();
    // Connects a trainer found by scanning: 15 s for the connection, 15 s again for the set-up.
    Q_INVOKABLE void connect(const QString& id);
    // Stops road feel (at most 1.5 s), drops the link, shows `message`.
    Q_INVOKABLE void disconnect(bool eraseSaved, const QString& message);

    // --- road feel
    // Called by the main loop every tick.
    void setRattle(RattleLevel level, double strength);
    // Returns when the stop is confirmed, the limit passed, the link went or `cancel` was cancelled.
    QCoro::Task<> stopRoadFeel(double timeout, CancelToken cancel = {});
    bool hasPendingRoadFeel() const;
    const RoadFeelDelivery& rattleDelivery() const { return m_roadFeel.delivery(); }

signals:
    void devicesChanged();
    void statusChanged();
    void connectedNameChanged();
    void scanningChanged();
    void connectingChanged();
    // watts, cadence, interval and lastReading
    void readingChanged();
    void firmwareChanged();
    // roadFeelAvailable, roadFeelIssue and hasPrivateRoadFeel
    void roadFeelChanged();
    void savedNameChanged();
    // Every decoded sample, after the published state took it; the watts as decoded. A receiver may
    // destroy the link.
    void readingDecoded(const PowerReading& reading);
    // Whenever the link state is torn down. A receiver may destroy the link.
    void disconnected();

private:
    struct Peripheral {
        QString address;
        std::optional<QString> name;
    };

    void createCentral();
    void startScan();
    void listDevice(const QString& id, const std::optional<QString>& name, qint64 rssi);
    void updateScan();
    void startWaiting(const QString& address);
    void requestLink(const QString& address);
    void startConnectionLimit();
    void fitnessMachineFallback(const QString& address);
    bool isActiveLink(const QString& address) const;
    std::optional<QString> peripheralName(const QString& address) const;
    QString waitingText() const;
    QCoro::Task<> forget(std::optional<QString> captured, QString message);
    void clearLinkState();

    void onStateChanged(BleCentralState state);
    void onDiscovered(const BleAdvertisement& advertisement);
    void onConnected(const QString& address);
    void onLost(const QString& address, const BleError& error);
    void onServicesDiscovered(const QString& address, const QList<BleService>& services, const BleError& error);
    void onCharacteristicsDiscovered(const QString& address, const BleService& service, const BleError& error);
    void onNotificationStateChanged(const QString& address, const BleCharacteristic& characteristic, bool notifying,
                                    const BleError& error);
    void onValueUpdated(const QString& address, const BleCharacteristic& characteristic, const QByteArray& value,
                        const BleError& error);
    void onWriteCompleted(const QString& address, const BleCharacteristic& characteristic, const BleError& error);

    void setStatus(const QString& status);
    void setScanning(bool scanning);
    void setConnecting(bool connecting);
    void setConnectedName(const std::optional<QString>& name);
    void setFirmware(const std::optional<QString>& firmware);
    void clearReading();

    Preferences& m_preferences;
    Clock& m_clock;
    CentralFactory m_makeCentral;
    std::unique_ptr<BleCentral> m_central;
    // Central signals being handled now. The callbacks may destroy the link inside one; the central
    // must then outlive the signal it is still emitting.
    ReentryGuard m_centralEvents;

    // published
    QList<TrainerDevice> m_devices;
    QString m_status;
    std::optional<QString> m_connectedName;
    bool m_scanning = false;
    bool m_connecting = false;
    double m_watts = 0.0;
    std::optional<double> m_cadence;
    std::optional<double> m_interval;
    std::optional<double> m_lastReading;
    std::optional<QString> m_firmware;

    // link
    QHash<QString, Peripheral> m_peripherals; // the listed ones and the one the link is after
    QSet<QString> m_unnamedDevices;           // listed as "Power meter" until a name arrives
    std::optional<QString> m_active;
    std::optional<QString> m_wanted;
    std::optional<QString> m_waitingFor; // the address the scan watches for, to connect when it advertises
    bool m_linkRequested = false;        // a connect of `m_active` was asked of the central
    bool m_linkUp = false;               // `m_active` is connected
    QList<BleService> m_services;        // of `m_active`, as discovered
    bool m_scanRequested = false;
    bool m_forgetting = false;
    BleScanFilter m_centralFilter; // what the central scans for now
    std::unique_ptr<ClockTimer> m_scanTimer;
    std::unique_ptr<ClockTimer> m_connectionTimer;
    std::unique_ptr<ClockTimer> m_reconnectTimer;

    // Reads the central and the active address above; goes before them.
    TrainerRoadFeel m_roadFeel{m_clock, m_central, m_active};
};
