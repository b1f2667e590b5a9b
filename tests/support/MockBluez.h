#pragma once

#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QVariant>

// BlueZ mocked by python3-dbusmock (its bluez5 template with a trainer's GATT objects added) on the
// system bus of the test process, which with-system-bus makes private. Every call blocks until the
// mock has answered; a failed call fails the test.
class MockBluez {
public:
    static inline const QString adapter = QStringLiteral("hci0");

    struct Write {
        QByteArray value;
        QString type; // "request" (with response) or "command"
    };

    MockBluez() = default;
    ~MockBluez();
    MockBluez(const MockBluez&) = delete;
    MockBluez& operator=(const MockBluez&) = delete;

    // Starts the mock and waits until it owns org.bluez; false if it did not come up.
    bool start();
    // Ends it and waits until org.bluez has no owner.
    void stop();

    void addAdapter();
    void removeAdapter();
    void setPowered(bool powered);
    bool discovering();
    // A trainer advertising Cycling Power and Fitness Machine, heard at `rssi`.
    void addTrainer(const QString& address, const QString& name, int rssi);
    // A device that advertises nothing the program looks for.
    void addOtherDevice(const QString& address, const QString& name);
    void removeTrainer(const QString& address);
    // BlueZ refuses to connect the device from now on.
    void block(const QString& address);
    void advertise(const QString& address, int rssi);
    void loseLink(const QString& address);
    bool connected(const QString& address);
    void notify(const QString& address, const QBluetoothUuid& characteristic, const QByteArray& value);
    bool isNotifying(const QString& address, const QBluetoothUuid& characteristic);
    QList<Write> writes(const QString& address, const QBluetoothUuid& characteristic);
    // Makes the characteristic refuse `operation` ("write", "read" or "notify") while `refuse` holds.
    void refuse(const QString& address, const QBluetoothUuid& characteristic, const QString& operation, bool refuse);

private:
    QVariant call(const QString& method, const QVariantList& arguments);
    QVariant deviceProperty(const QString& address, const QString& name);

    QProcess m_process;
};
