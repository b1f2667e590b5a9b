/*
 * Runs a private D-Bus system bus, an Avahi daemon and its publishers, apart from the machine's
 * own. The calls build on each other: createNamespace() makes the network namespace with its
 * loopback, startBus() opens the bus, startAvahi() joins the two, and publish() then announces
 * services through that bus. Each start waits until the process prints its ready message, and a
 * failed one leaves the reason in m_error. The destructor takes everything down in reverse.
 */
#include "support/AvahiSandbox.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

#include <atomic>

namespace {

// Looks in PATH first, then in the sbin folders, which a PATH may leave out. Empty when neither
// has the tool.
QString findTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// Runs a short command to its end; false with its output in `error` when it fails.
bool run(const QString& program, const QStringList& arguments, QString& error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Gives the program 5 s to start and 15 s to finish. One that overruns is killed and waited
    // for, so no child outlives the call.
    if (!process.waitForStarted(5000) || !process.waitForFinished(15000)) {
        error = program + QStringLiteral(" did not run: ") + process.errorString();
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    // A crash is tested apart from the exit code, which means nothing after one.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = program + u' ' + arguments.join(u' ') + QStringLiteral(": ") +
                QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

// Asks the process to end and gives it 5 s to clean up before killing it. One that never started
// or has already ended is left alone.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A short write counts as a failure, so no daemon is started on half a config.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

} // namespace

AvahiSandbox::AvahiSandbox()
{
    // Unique across parallel runs, and across a run that crashed before it could delete its namespace
    // and whose process id came round again.
    static std::atomic<int> counter{0};
    // For process 4242, its first sandbox and the random value 48879, the name is
    // glowmill-avahi-4242-0-0000beef.
    m_namespace = QStringLiteral("glowmill-avahi-%1-%2-%3")
                      .arg(getpid())
                      .arg(counter++)
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

AvahiSandbox::~AvahiSandbox()
{
    // Clients go before what they talk to: publishers, then the daemon, then the bus. The
    // namespace goes last, once the daemon in it has ended.
    for (QProcess* publisher : m_publishers) {
        endProcess(*publisher);
        delete publisher;
    }
    m_publishers.clear();
    stopAvahi();
    if (m_bus)
        endProcess(*m_bus);
    // Deletes only a namespace this object made. A failure is dropped, since a destructor has
    // nobody to report it to.
    if (m_namespaceMade) {
        QString ignored;
        run(findTool(QStringLiteral("ip")), {QStringLiteral("netns"), QStringLiteral("delete"), m_namespace}, ignored);
    }
}

// Returns nothing on success, otherwise the reason in words. Root, tools and the temporary
// directory are checked before anything on the machine is changed.
std::optional<QString> AvahiSandbox::createNamespace()
{
    if (geteuid() != 0)
        return QStringLiteral("making a network namespace needs root");
    for (const char* tool : {"ip", "dbus-daemon", "avahi-daemon", "avahi-publish"})
        if (findTool(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/bootstrap)").arg(QLatin1String(tool));
    if (!m_dir.isValid())
        return QStringLiteral("no temporary directory: ") + m_dir.errorString();
    const QString ip = findTool(QStringLiteral("ip"));
    QString error;
    if (!run(ip, {QStringLiteral("netns"), QStringLiteral("add"), m_namespace}, error))
        return QStringLiteral("cannot make a network namespace: ") + error;
    // Set before loopback is brought up, so that a failure there still has the destructor delete
    // the namespace.
    m_namespaceMade = true;
    // A new namespace starts with its loopback down, and the daemon is configured to use no other
    // interface.
    if (!run(ip,
             {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
              QStringLiteral("up")},
             error))
        return QStringLiteral("cannot bring up loopback in the namespace: ") + error;
    return std::nullopt;
}

// The bus is a socket file in the temporary directory. Such a socket is found by path, not by
// network namespace, so the daemon inside and the publishers outside reach the same bus.
QByteArray AvahiSandbox::busAddress() const
{
    return "unix:path=" + QFile::encodeName(m_dir.filePath("bus"));
}

bool AvahiSandbox::startBus()
{
    // A system bus of our own: anyone may own any name and talk to anyone, since only this test uses it.
    const QByteArray config = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>system</type>\n"
                              "  <listen>" +
                              busAddress() +
                              "</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow user=\"*\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "    <allow send_type=\"method_call\"/>\n"
                              "    <allow send_type=\"signal\"/>\n"
                              "    <allow send_type=\"method_return\"/>\n"
                              "    <allow send_type=\"error\"/>\n"
                              "    <allow receive_type=\"method_call\"/>\n"
                              "    <allow receive_type=\"signal\"/>\n"
                              "    <allow receive_type=\"method_return\"/>\n"
                              "    <allow receive_type=\"error\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n";
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    if (!writeFile(configPath, config)) {
        m_error = QStringLiteral("cannot write the bus config");
        return false;
    }
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessChannelMode(QProcess::MergedChannels);
    // Without --nofork the daemon could detach, and m_bus would no longer be the process to stop.
    m_bus->start(
        findTool(QStringLiteral("dbus-daemon")),
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // It prints its address once it listens.
    if (!waitForOutput(*m_bus, "unix:path=", 10000)) {
        // waitForOutput() has left the process's output in m_error, and this puts the context in
        // front of it.
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_error;
        return false;
    }
    return true;
}

// Needs the namespace and the running bus: the daemon is started inside the first and connects to
// the second.
bool AvahiSandbox::startAvahi()
{
    const QByteArray config = "[server]\n"
                              "host-name=" +
                              hostName().toLatin1() +
                              "\n"
                              "use-ipv4=yes\n"
                              "use-ipv6=no\n"
                              "allow-interfaces=lo\n"
                              "enable-dbus=yes\n"
                              "[wide-area]\n"
                              "enable-wide-area=no\n"
                              "[publish]\n"
                              "publish-hinfo=no\n"
                              "publish-workstation=no\n"
                              "[reflector]\n"
                              "enable-reflector=no\n"
                              "[rlimits]\n";
    const QString configPath = m_dir.filePath(QStringLiteral("avahi-daemon.conf"));
    if (!writeFile(configPath, config)) {
        m_error = QStringLiteral("cannot write the Avahi config");
        return false;
    }
    // `ip netns exec` gives the command a mount namespace of its own: a fresh /run there keeps the
    // daemon's pid file and socket away from any Avahi of the machine. No chroot, no user switch
    // and no rlimits, none of which a sandbox allows.
    const QString command = QStringLiteral("mount -t tmpfs glowmill-avahi-run /run && exec %1 -f %2 --no-drop-root "
                                           "--no-chroot --no-rlimits --no-proc-title")
                                .arg(findTool(QStringLiteral("avahi-daemon")), configPath);
    m_avahi = std::make_unique<QProcess>();
    m_avahi->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the daemon at the private bus instead of the machine's. The variable passes through
    // ip and the shell to it.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLocal8Bit(busAddress()));
    m_avahi->setProcessEnvironment(environment);
    // ip and the shell each replace themselves with the next command, so the process held in
    // m_avahi becomes the daemon itself and terminate() reaches it.
    m_avahi->start(findTool(QStringLiteral("ip")), {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace,
                                                    QStringLiteral("/bin/sh"), QStringLiteral("-c"), command});
    if (!waitForOutput(*m_avahi, "Server startup complete", 15000)) {
        m_error = QStringLiteral("avahi-daemon did not start: ") + m_error;
        return false;
    }
    return true;
}

// Does nothing when no daemon was started. The bus and the publishers keep running.
void AvahiSandbox::stopAvahi()
{
    if (m_avahi)
        endProcess(*m_avahi);
    m_avahi.reset();
}

// Each call starts one more avahi-publish, which must stay alive because its announcement lasts
// only as long as it does. It runs outside the namespace and reaches the daemon over the bus.
bool AvahiSandbox::publish(const QString& name, const QString& type, int port, const QList<QByteArray>& txt)
{
    auto* publisher = new QProcess;
    // Listed before it starts, so the destructor ends and deletes it even when publishing fails.
    m_publishers.append(publisher);
    publisher->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLocal8Bit(busAddress()));
    publisher->setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("-s"), name, type, QString::number(port)};
    for (const QByteArray& entry : txt)
        arguments.append(QString::fromUtf8(entry));
    publisher->start(findTool(QStringLiteral("avahi-publish")), arguments);
    if (!waitForOutput(*publisher, "Established under name", 15000)) {
        m_error = QStringLiteral("avahi-publish did not publish: ") + m_error;
        return false;
    }
    return true;
}

// Waits for the text, but gives up early when the process ends. Either way m_error is replaced
// with all the output seen, also on success.
bool AvahiSandbox::waitForOutput(QProcess& process, const QByteArray& text, int milliseconds)
{
    QByteArray seen;
    // qWaitFor keeps the event loop running, so the process's output and state are updated during
    // the wait.
    const bool found = QTest::qWaitFor(
        [&] {
            // Output is gathered across reads, because the text may arrive in pieces: "Established
            // un" and then "der name" match only once joined.
            seen += process.readAll();
            return seen.contains(text) || process.state() == QProcess::NotRunning;
        },
        milliseconds);
    // Picks up what a process wrote just before it ended, which is often the reason it failed.
    seen += process.readAll();
    m_error = QString::fromLocal8Bit(seen);
    // The wait also succeeds when the process ends, so the text is looked for again: ending
    // without it is a failure, printing it and then ending is not.
    return found && seen.contains(text);
}
