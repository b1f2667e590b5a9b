/*
 * Runs a mock org.bluez service in a child process on the system bus and drives it with blocking
 * D-Bus calls. Commands and questions about the mock's own records go through call() to its mock
 * interface, while adapter and device state is read from BlueZ object properties, as a client
 * would read it. start() has to succeed first, since without an owner of org.bluez nothing
 * answers. No copy of the mock's state is kept here, so each question is a round trip.
 */
#include "support/MockBluez.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString bluez = QStringLiteral("org.bluez");
const QString mockInterface = QStringLiteral("org.bluez.Mock");

bool bluezOwned()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(bluez).value();
}

// BlueZ names a device's object after its address, in upper case with underscores:
// f1:22:33:44:55:66 on hci0 becomes /org/bluez/hci0/dev_F1_22_33_44_55_66.
QString devicePath(const QString& address)
{
    return QStringLiteral("/org/bluez/%1/dev_%2").arg(MockBluez::adapter, QString(address).replace(':', '_').toUpper());
}

QString uuidText(const QBluetoothUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

} // namespace

MockBluez::~MockBluez()
{
    stop();
}

bool MockBluez::start()
{
    if (!QDBusConnection::systemBus().isConnected()) {
        ADD_FAILURE() << "no system bus: run the test through with-system-bus";
        return false;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral(GLOWMILL_SYSTEM_PYTHON),
                    {"-m", "dbusmock", "--system", "--template", QStringLiteral(GLOWMILL_BLUEZ_TEMPLATE)});
    // This shows that Python was launched; the bus name is taken later.
    if (!m_process.waitForStarted(10'000))
        return false;
    // An early exit of the mock also ends the wait, so a failed launch does not cost the full 20
    // s; ownership is asked again to tell the two outcomes apart.
    return QTest::qWaitFor([&] { return bluezOwned() || m_process.state() == QProcess::NotRunning; }, 20'000) &&
           bluezOwned();
}

void MockBluez::stop()
{
    // A second stop(), or one without a start(), ends here; the destructor relies on that.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10'000)) {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }
    // The bus may drop the name slightly after the process is gone. Waiting keeps a following
    // start() from taking the old owner for its own mock.
    EXPECT_TRUE(QTest::qWaitFor([] { return !bluezOwned(); }, 10'000));
}

QVariant MockBluez::call(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(bluez, "/", mockInterface, method);
    message.setArguments(arguments);
    // QDBus::Block runs no event loop while it waits, so slots for signals the mock sends
    // meanwhile run once the test's loop turns again.
    const QDBusMessage reply = QDBusConnection::systemBus().call(message, QDBus::Block, 10'000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first();
}

QVariant MockBluez::deviceProperty(const QString& address, const QString& name)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(bluez, devicePath(address), "org.freedesktop.DBus.Properties", "Get");
    message.setArguments({QStringLiteral("org.bluez.Device1"), name});
    const QDBusMessage reply = QDBusConnection::systemBus().call(message, QDBus::Block, 10'000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Properties.Get wraps its value in a D-Bus variant, so one layer is taken off here. An
    // invalid result reads as false through toBool().
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
}

void MockBluez::addAdapter()
{
    call("AddAdapter", {adapter, QStringLiteral("glowmill-test")});
}

void MockBluez::removeAdapter()
{
    call("RemoveAdapterWithDevices", {adapter});
}

void MockBluez::setPowered(bool powered)
{
    call("SetPowered", {adapter, powered});
}

bool MockBluez::discovering()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(bluez, "/org/bluez/" + adapter, "org.freedesktop.DBus.Properties", "Get");
    message.setArguments({QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Discovering")});
    const QDBusMessage reply = QDBusConnection::systemBus().call(message, QDBus::Block, 10'000);
    return !reply.arguments().isEmpty() && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

void MockBluez::addTrainer(const QString& address, const QString& name, int rssi)
{
    // D-Bus arguments are typed and BlueZ's RSSI is a signed 16-bit number; a plain int would be
    // sent as a 32-bit one.
    call("AddTrainer", {adapter, address, name, QVariant::fromValue(qint16(rssi))});
}

void MockBluez::addOtherDevice(const QString& address, const QString& name)
{
    call("AddDevice", {adapter, address, name});
}

void MockBluez::removeTrainer(const QString& address)
{
    call("RemoveTrainer", {adapter, address});
}

void MockBluez::block(const QString& address)
{
    call("BlockDevice", {adapter, address});
}

void MockBluez::advertise(const QString& address, int rssi)
{
    call("Advertise", {adapter, address, QVariant::fromValue(qint16(rssi))});
}

void MockBluez::loseLink(const QString& address)
{
    call("LoseLink", {adapter, address});
}

bool MockBluez::connected(const QString& address)
{
    return deviceProperty(address, "Connected").toBool();
}

void MockBluez::notify(const QString& address, const QBluetoothUuid& characteristic, const QByteArray& value)
{
    call("Notify", {adapter, address, uuidText(characteristic), value});
}

bool MockBluez::isNotifying(const QString& address, const QBluetoothUuid& characteristic)
{
    return call("IsNotifying", {adapter, address, uuidText(characteristic)}).toBool();
}

QList<MockBluez::Write> MockBluez::writes(const QString& address, const QBluetoothUuid& characteristic)
{
    const QVariant answer = call("Writes", {adapter, address, uuidText(characteristic)});
    QList<Write> writes;
    const QDBusArgument list = answer.value<QDBusArgument>();
    // The reply is an array of (bytes, text) structures, read in that order; each begin needs its
    // matching end to reach the next element.
    list.beginArray();
    while (!list.atEnd()) {
        Write w;
        list.beginStructure();
        list >> w.value >> w.type;
        list.endStructure();
        writes.append(w);
    }
    list.endArray();
    return writes;
}

void MockBluez::refuse(const QString& address, const QBluetoothUuid& characteristic, const QString& operation,
                       bool refuse)
{
    call("Refuse", {adapter, address, uuidText(characteristic), operation, refuse});
}
