#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <span>

// Where the game's samples go: the default sound output, pulling mono 32-bit float samples on a thread
// of its own so that a busy main thread never starves it. Every method is called on the main thread.
class SoundOutput : public QObject {
    Q_OBJECT

public:
    // Fills the whole span with the next samples. Runs on the output's thread: it must not block,
    // allocate or call into the main thread.
    using Source = std::function<void(std::span<float>)>;

    virtual ~SoundOutput() = default;

    // The default device's preferred sample rate in Hz; 0 when there is no output device or it cannot
    // take mono float samples at that rate.
    virtual int preferredRate() = 0;

    // Starts pulling from `source` at `rate`. The stream counts as active from here on; a stream that
    // cannot start, or stops on its own later, becomes inactive and is reported through failed(), on the
    // main thread and never inside this call.
    virtual void start(int rate, Source source) = 0;

    // Started and neither failed nor stopped since.
    virtual bool isActive() const = 0;

    // Stops the stream, if any. The source is not called again once this returns.
    virtual void stop() = 0;

signals:
    // A stream failed, with the failure's description.
    void failed(const QString& description);
};
