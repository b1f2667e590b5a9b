#pragma once

#include "App/SoundFX/SoundOutput.h"

#include <QObject>

#include <cstdint>
#include <memory>

class QThread;

// The default output device through a QAudioSink in pull mode, owned by a thread of its own that
// starts with the first stream and ends with this object. Mono float at the rate asked for, at volume
// 0.8, with a buffer of 100 ms: a much shorter one (40 ms) stalls the sink's pull loop on Qt 6.4.
class QtSoundOutput final : public SoundOutput {
public:
    static constexpr double bufferSeconds = 0.1;
    static constexpr float volume = 0.8f;

    QtSoundOutput();
    ~QtSoundOutput() override;
    QtSoundOutput(const QtSoundOutput&) = delete;
    QtSoundOutput& operator=(const QtSoundOutput&) = delete;

    int preferredRate() override;
    void start(int rate, Source source) override;
    bool isActive() const override { return m_active; }
    void stop() override;

private:
    class Stream;

    void streamFailed(std::uint64_t generation, const QString& description);

    std::unique_ptr<QThread> m_thread;
    // An object of the output's thread, to run work there.
    std::unique_ptr<QObject> m_threadContext;
    // Lives on m_thread while a stream exists; made and deleted there.
    Stream* m_stream = nullptr;
    // The main-thread end of the stream's reports; a report that arrives after this is gone is dropped.
    QObject m_receiver;
    bool m_active = false;
    // Tells the current stream's reports from those of a stream stopped since.
    std::uint64_t m_generation = 0;
};
