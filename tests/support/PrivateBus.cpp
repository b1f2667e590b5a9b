/*
 * Runs a dbus-daemon on a socket in a temporary directory, with python-dbusmock services on it,
 * each in its own process and kept in m_services under its bus name. start() has to succeed first.
 * startTemplate() and startObject() then add services through startMock(), and tests reach these
 * with call(), mock() and emitSignal() over the one named connection that start() opened. Problems
 * come back as return values and do not fail the test by themselves.
 */
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

namespace {

// Debian's interpreter, where python3-dbusmock lives, whatever else is first on PATH.
const QString python = QStringLiteral("/usr/bin/python3");

// Asks the process to end and kills it after 10 seconds, so this can block for up to 15 seconds.
// Does nothing for a process that has already ended.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

// Qt finds connections by name and hands back an existing one when a name is used twice. The
// random 64-bit number, padded to 16 hex digits, keeps several buses in one test process apart.
PrivateBus::PrivateBus()
    : m_connectionName(QStringLiteral("glowmill-private-bus-%1")
                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')))
{}

PrivateBus::~PrivateBus()
{
    // Services go first, then this process's connection, and the daemon last, so that each client
    // is gone before the bus it talks to.
    for (QProcess* service : std::as_const(m_services)) {
        endProcess(*service);
        delete service;
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_daemon)
        endProcess(*m_daemon);
}

// The daemon listens here, and both the test and the mocks connect here, so all of them have to
// use this one function.
QByteArray PrivateBus::address() const
{
    return "unix:path=" + QFile::encodeName(m_dir.filePath(QStringLiteral("bus")));
}

QDBusConnection PrivateBus::connection() const
{
    // Looks the connection up by name, so it is connected only after start() has succeeded.
    return QDBusConnection(m_connectionName);
}

// Returns no value on success and the reason as text otherwise. The programs are looked for first,
// so a missing one is named plainly and not met later as a process error.
std::optional<QString> PrivateBus::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon is not installed (scripts/bootstrap)");
    if (!QFile::exists(python))
        return QStringLiteral("%1 is not installed (scripts/bootstrap)").arg(python);
    if (!m_dir.isValid())
        return QStringLiteral("no temporary directory: ") + m_dir.errorString();
    // No <servicedir>: a name nobody owns is simply unknown, never activated from this machine.
    const QByteArray config = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>" +
                              address() +
                              "</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow user=\"*\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n";
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return QStringLiteral("cannot write the bus config");
    // Flushes the text to disk before the daemon reads it.
    file.close();

    m_daemon = std::make_unique<QProcess>();
    // With both channels merged, the loop below sees the address, and the error text has whatever
    // the daemon complained about.
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    // --nofork keeps the daemon itself as the child, so that state() and endProcess() act on it
    // and not on a parent that has already left.
    m_daemon->start(daemon, {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                             QStringLiteral("--print-address")});
    // It prints its address once it listens.
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    // The address may arrive in pieces, so output is gathered in waits of up to 200 ms. A daemon
    // that exits ends the loop without using up the 20 seconds.
    while (!output.contains("unix:path=") && !deadline.hasExpired() && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->waitForReadyRead(200);
        output += m_daemon->readAll();
    }
    if (!output.contains("unix:path="))
        return QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(output);
    // The printed address only shows that the daemon is ready; the connection uses address().
    const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(address()), m_connectionName);
    if (!bus.isConnected())
        return QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
    return std::nullopt;
}

bool PrivateBus::startTemplate(const QString& busName, const QString& templateName, const QJsonObject& parameters)
{
    // A file of this name in the project's template directory wins over a template that dbusmock
    // brings along, which the bare name selects.
    const QString local = QStringLiteral(GLOWMILL_DBUSMOCK_TEMPLATES "/") + templateName;
    QStringList arguments{QStringLiteral("--template"), QFile::exists(local) ? local : templateName};
    // Parameters travel as one compact JSON argument, such as {"a":1}. The option is left out when
    // there are none.
    if (!parameters.isEmpty())
        arguments << QStringLiteral("--parameters")
                  << QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact));
    return startMock(busName, templateName, arguments);
}

bool PrivateBus::startObject(const QString& busName, const QString& path, const QString& interface)
{
    // Name, path and interface are dbusmock's positional arguments, in this order. The bus name is
    // also what an error message calls the service.
    return startMock(busName, busName, {busName, path, interface});
}

bool PrivateBus::startMock(const QString& busName, const QString& what, const QStringList& arguments)
{
    auto* service = new QProcess;
    service->setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whichever bus the template asks for, it is this one.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address()));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLatin1(address()));
    // Either variable, set for another Python installation, would make this interpreter look for
    // its modules in the wrong place.
    environment.remove(QStringLiteral("PYTHONPATH"));
    environment.remove(QStringLiteral("PYTHONHOME"));
    service->setProcessEnvironment(environment);
    service->start(python, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    // Stored before the waits, so a service that fails to come up is still ended by stopService()
    // or the destructor.
    m_services.insert(busName, service);
    if (!service->waitForStarted(20000)) {
        m_error = QStringLiteral("dbusmock did not start: ") + service->errorString();
        return false;
    }
    // The process runs well before dbusmock has claimed its name, and a call made in between would
    // find no such service.
    if (!waitForOwner(busName, true, 30000)) {
        m_error = QStringLiteral("dbusmock %1 did not take %2").arg(what, busName);
        return false;
    }
    return true;
}

bool PrivateBus::stopService(const QString& busName)
{
    // Taking the entry out means that a second stop, like an unknown name, returns false.
    QProcess* service = m_services.take(busName);
    if (!service)
        return false;
    endProcess(*service);
    delete service;
    // Waits for the bus to drop the name, so the caller can start the service again or test its
    // absence straight away.
    return waitForOwner(busName, false, 20000);
}

bool PrivateBus::hasOwner(const QString& busName)
{
    const QDBusReply<bool> reply = connection().interface()->isServiceRegistered(busName);
    // A query that fails counts as no owner.
    return reply.isValid() && reply.value();
}

bool PrivateBus::waitForOwner(const QString& busName, bool owned, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // Looks about every 20 ms, and qWait() runs the event loop meanwhile, so the program under
    // test goes on working. A time-out of 0 returns false without looking.
    while (!deadline.hasExpired()) {
        if (hasOwner(busName) == owned)
            return true;
        QTest::qWait(20);
    }
    return false;
}

QDBusMessage PrivateBus::call(const QString& service, const QString& path, const QString& interface,
                              const QString& method, const QVariantList& arguments, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks without running the event loop, so signals the call sets off are not yet handled here
    // when it returns; roundTrip() lets them through. An error comes back as the reply, whose type
    // the caller has to check.
    return connection().call(message, QDBus::Block, timeoutMs);
}

QDBusMessage PrivateBus::mock(const QString& service, const QString& path, const QString& method,
                              const QVariantList& arguments)
{
    return call(service, path, QStringLiteral("org.freedesktop.DBus.Mock"), method, arguments);
}

bool PrivateBus::emitSignal(const QString& service, const QString& path, const QString& interface, const QString& name,
                            const QString& signature, const QVariantList& arguments)
{
    // EmitSignal expects an array of variants, so each argument gets its own wrapper: 3 and "x"
    // become two variants, and the signature "is" says what they are sent as.
    QVariantList wrapped;
    for (const QVariant& argument : arguments)
        wrapped.append(QVariant::fromValue(QDBusVariant(argument)));
    const QDBusMessage reply =
        mock(service, path, QStringLiteral("EmitSignal"), {interface, name, signature, QVariant::fromValue(wrapped)});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = reply.errorMessage();
        return false;
    }
    return true;
}

bool PrivateBus::roundTrip(const QString& service)
{
    // Asked asynchronously, so that what arrived before the answer is dispatched first, in order.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        service, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // D-Bus keeps the order of messages from one sender, so signals the service sent before its
    // answer arrive ahead of it.
    QDBusPendingCallWatcher watcher(connection().asyncCall(ping));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
    // An error reply, for instance when nobody owns the name, also finishes the watcher, hence the
    // isError() check. On a time-out the watcher goes out of scope, so a late answer cannot reach
    // the captured flag.
    return QTest::qWaitFor([&answered] { return answered; }, 20000) && !watcher.isError();
}

// Reads logind's list of inhibitors. A failed call gives an empty list, which looks the same as no
// inhibitors at all.
QList<ListedInhibitor> logindInhibitors(PrivateBus& systemBus)
{
    const QDBusMessage reply =
        systemBus.call(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    QList<ListedInhibitor> listed;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return listed;
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString what, who, why, mode;
        uint user = 0, process = 0;
        argument.beginStructure();
        // All six fields have to be read in logind's order to reach the mode, even though who,
        // user and process are then dropped.
        argument >> what >> who >> why >> mode >> user >> process;
        argument.endStructure();
        listed.append({what, why, mode});
    }
    argument.endArray();
    return listed;
}
