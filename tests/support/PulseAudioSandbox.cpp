/*
 * Runs pulseaudio, pactl and parec as child processes and turns their output into values a test
 * can check. start() writes the client configuration, launches the daemon and polls it with
 * pactl() until it replies; pactl and parec find it through clientEnvironment(). Socket, log and
 * folders lie in m_dir, so a start() after stopDaemon() reuses the same paths.
 */
#include "support/PulseAudioSandbox.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <cstring>

PulseAudioSandbox::PulseAudioSandbox() = default;

namespace {

// Asks the process to end, then kills it after five seconds, so a stuck child holds a test up for
// about ten seconds at most.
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

} // namespace

PulseAudioSandbox::~PulseAudioSandbox()
{
    // The recorder is a client of the daemon, so it goes first; both are ended before m_dir's
    // destructor removes the files they use.
    endProcess(m_recorder);
    endProcess(m_daemon);
}

void PulseAudioSandbox::stopDaemon()
{
    endProcess(m_recorder);
    endProcess(m_daemon);
}

QString PulseAudioSandbox::serverAddress() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

QString PulseAudioSandbox::clientConfig() const
{
    return m_dir.filePath(QStringLiteral("client.conf"));
}

std::optional<QString> PulseAudioSandbox::start(int sinkRate)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        return QStringLiteral("pulseaudio or pactl is not installed (scripts/bootstrap)");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary directory: ") + m_dir.errorString();

    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // mkpath() leaves the mode to the umask, while PulseAudio wants a runtime folder that only its
    // owner can enter.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Written before the wait below, because each pactl run there reads this file through
    // PULSE_CLIENTCONFIG.
    QFile config(clientConfig());
    if (!config.open(QIODevice::WriteOnly) ||
        config.write("autospawn = no\ndefault-server = " + serverAddress().toUtf8() + "\n") <= 0)
        return QStringLiteral("cannot write the client configuration");
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_daemon.setProcessEnvironment(environment);
    // To a file, so that a chatty daemon never fills a pipe nobody reads.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(m_dir.filePath(QStringLiteral("daemon.log")));
    // Staying in the foreground keeps the daemon a direct child, so state() and terminate() act on
    // it, and the idle setting keeps it alive without clients. At the default rate the sink is
    // loaded with sink_name=glowmill_test rate=48000.
    m_daemon.start(daemon,
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("--load=module-null-sink sink_name=%1 rate=%2").arg(sinkName()).arg(sinkRate),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1")
                        .arg(m_dir.filePath(QStringLiteral("native")))});
    if (!m_daemon.waitForStarted(10000))
        return QStringLiteral("pulseaudio did not run: ") + m_daemon.errorString();

    // Ready once pactl reaches it; a daemon that gave up has ended by then.
    const bool answers = QTest::qWaitFor(
        [this] { return m_daemon.state() != QProcess::Running || pactl({QStringLiteral("info")}).has_value(); }, 20000);
    // The wait also succeeds when the daemon has died, so its state is checked again to tell that
    // from an answer.
    if (!answers || m_daemon.state() != QProcess::Running) {
        // The log is truncated at each launch, so it holds this run's output alone.
        QFile log(m_dir.filePath(QStringLiteral("daemon.log")));
        (void)log.open(QIODevice::ReadOnly);
        return QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(log.readAll()).trimmed();
    }
    return std::nullopt;
}

QProcessEnvironment PulseAudioSandbox::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), clientConfig());
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    return environment;
}

bool PulseAudioSandbox::startRecording(int rate)
{
    const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (parec.isEmpty())
        return false;
    m_recorder.setProcessEnvironment(clientEnvironment());
    m_recorder.start(parec, {QStringLiteral("--device=") + sinkName() + QStringLiteral(".monitor"),
                             QStringLiteral("--format=float32le"), QStringLiteral("--channels=1"),
                             QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--raw"),
                             QStringLiteral("--latency-msec=20")});
    return m_recorder.waitForStarted(10000);
}

QList<float> PulseAudioSandbox::recorded()
{
    m_recording += m_recorder.readAllStandardOutput();
    // Bytes can arrive split inside a sample: with 10 held, 10 / 4 gives 2 floats, and the last 2
    // bytes stay in m_recording until the rest comes. Nothing is removed, so each call returns the
    // samples from the beginning.
    QList<float> samples(m_recording.size() / qsizetype(sizeof(float)));
    if (!samples.isEmpty())
        std::memcpy(samples.data(), m_recording.constData(), std::size_t(samples.size()) * sizeof(float));
    return samples;
}

std::optional<QString> PulseAudioSandbox::pactl(const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(QStandardPaths::findExecutable(QStringLiteral("pactl")), arguments);
    // False on a timeout and also when pactl could not be launched.
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

std::optional<QStringList> PulseAudioSandbox::sinkInputs() const
{
    const auto text = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!text)
        return std::nullopt;
    // The empty piece after the final newline is dropped, so no streams gives an empty list,
    // distinct from the absent value of a failed pactl.
    return text->split(u'\n', Qt::SkipEmptyParts);
}

QString PulseAudioSandbox::sinkInputDetails() const
{
    return pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).value_or(QString());
}
