#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A private PulseAudio for tests: one daemon with a null sink as its only device, on a runtime folder,
// home and socket of its own in a temporary directory, with no autospawn and no D-Bus. A client reaches
// it through serverAddress() (PULSE_SERVER); the machine's own sound is never touched.
//
// As root the daemon runs in its ordinary per-user mode: it warns that it is "not intended to be run as
// root" and goes on, and --system is not needed. -n leaves out the default script, so only the modules
// loaded here run; the native protocol takes anonymous clients, since no cookie is shared. pactl and
// parec (pulseaudio-utils) look at the daemon from outside.
class PulseAudioSandbox {
public:
    PulseAudioSandbox();
    ~PulseAudioSandbox();
    PulseAudioSandbox(const PulseAudioSandbox&) = delete;
    PulseAudioSandbox& operator=(const PulseAudioSandbox&) = delete;

    // Starts the daemon and waits until it answers; why it cannot run here, or absent.
    std::optional<QString> start(int sinkRate = 48000);

    // Ends the daemon, as a crash of the sound server would; start() may run it again at the same address.
    void stopDaemon();

    // "unix:" and the socket path, for PULSE_SERVER.
    QString serverAddress() const;
    // A client configuration that never autospawns a daemon, for PULSE_CLIENTCONFIG.
    QString clientConfig() const;
    // The null sink's name.
    static QString sinkName() { return QStringLiteral("glowmill_test"); }

    // One line per playback stream ("sink input"), as `pactl list short sink-inputs` prints them;
    // absent when pactl fails.
    std::optional<QStringList> sinkInputs() const;
    // The full `pactl list sink-inputs` text.
    QString sinkInputDetails() const;

    // Records what the null sink plays, mono 32-bit float at `rate`, until the sandbox goes; false when
    // parec does not run.
    bool startRecording(int rate);
    // The samples recorded so far.
    QList<float> recorded();

private:
    QProcessEnvironment clientEnvironment() const;
    std::optional<QString> pactl(const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_recorder;
    QByteArray m_recording;
};
