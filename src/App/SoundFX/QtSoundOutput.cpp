#include "App/SoundFX/QtSoundOutput.h"

#include "App/SoundFX/SoundPullDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>

namespace {

QAudioFormat monoFloat(int rate)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setChannelConfig(QAudioFormat::ChannelConfigMono);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("the output stopped");
    case QAudio::OpenError:
        return QStringLiteral("the output device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("writing to the output device failed");
    case QAudio::UnderrunError:
        return QStringLiteral("the output ran out of samples");
    case QAudio::FatalError:
        return QStringLiteral("the output device is unusable");
    }
    return QStringLiteral("unknown output error");
}

} // namespace

// One sink and its pull device, living on the output's thread from its start to its stop.
class QtSoundOutput::Stream final : public QObject {
public:
    // Called on the output's thread with the description of a failure, at most once.
    using Report = std::function<void(const QString&)>;

    explicit Stream(Report report) : m_report(std::move(report)) {}

    void start(const QAudioDevice& device, int rate, Source source)
    {
        const QAudioFormat format = monoFloat(rate);
        m_sink = new QAudioSink(device, format, this);
        // Cut to whole frames before the multiplication, so the size never splits a sample: at
        // 48000 Hz, 4800 frames of 4 bytes make 19200 bytes.
        m_sink->setBufferSize(int(QtSoundOutput::bufferSeconds * rate) * format.bytesPerFrame());
        m_sink->setVolume(QtSoundOutput::volume);
        m_device = new SoundPullDevice(std::move(source), this);
        // Unbuffered: a read-ahead would render samples, and take cues, long before they play.
        m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QObject::connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && !m_stopping)
                fail(m_sink->error());
        });
        m_sink->start(m_device);
        // A sink that fails at once may or may not have signalled it through the handler above;
        // fail() lets only the first report through, so checking again is harmless.
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState)
            fail(m_sink->error());
    }

    void stop()
    {
        // Set before the sink stops, so that the state handler does not take a requested stop for
        // a failure.
        m_stopping = true;
        if (m_sink)
            m_sink->stop();
    }

private:
    void fail(QAudio::Error error)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_report(describe(error));
    }

    Report m_report;
    QAudioSink* m_sink = nullptr;
    SoundPullDevice* m_device = nullptr;
    bool m_stopping = false;
    bool m_failed = false;
};

QtSoundOutput::QtSoundOutput() = default;

QtSoundOutput::~QtSoundOutput()
{
    // Needs the thread's event loop still running, since stop() waits for work done there; quit()
    // may only follow.
    stop();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    // The thread has ended: its context object may go from here.
    m_threadContext.reset();
}

int QtSoundOutput::preferredRate()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return 0;
    const int rate = device.preferredFormat().sampleRate();
    if (rate <= 0 || !device.isFormatSupported(monoFloat(rate)))
        return 0;
    return rate;
}

void QtSoundOutput::start(int rate, Source source)
{
    stop();
    if (!m_thread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("glowmill-sound"));
        m_thread->start(QThread::TimeCriticalPriority);
        m_threadContext = std::make_unique<QObject>();
        m_threadContext->moveToThread(m_thread.get());
    }
    m_active = true;
    // Captured by value in the report: if stream 1 fails and stream 2 starts before the queued
    // report arrives, 1 no longer matches 2 and the report is dropped.
    const std::uint64_t generation = ++m_generation;
    m_stream = new Stream([this, generation](const QString& description) {
        // Runs on the output's thread: hand the failure to the main thread, where this object lives.
        QMetaObject::invokeMethod(
            &m_receiver, [this, generation, description] { streamFailed(generation, description); },
            Qt::QueuedConnection);
    });
    m_stream->moveToThread(m_thread.get());
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Queued, so this returns before the device is opened. A stop() right after it is still in
    // order: its deletion is queued behind this call on the same thread.
    QMetaObject::invokeMethod(
        m_stream,
        [stream = m_stream, device, rate, source = std::move(source)]() mutable {
            stream->start(device, rate, std::move(source));
        },
        Qt::QueuedConnection);
}

void QtSoundOutput::stop()
{
    m_active = false;
    if (!m_stream)
        return;
    // Waits for the sink to stop on its own thread, so the source is never called after this returns.
    Stream* stream = std::exchange(m_stream, nullptr);
    // Run through the context object because the work deletes the stream itself. Blocking would
    // deadlock if called from the output's own thread.
    QMetaObject::invokeMethod(
        m_threadContext.get(),
        [stream] {
            stream->stop();
            delete stream;
        },
        Qt::BlockingQueuedConnection);
}

void QtSoundOutput::streamFailed(std::uint64_t generation, const QString& description)
{
    if (generation != m_generation || !m_active)
        return;
    stop();
    emit failed(description);
}
