#pragma once

#include "App/SoundFX/SoundOutput.h"

#include <QIODevice>

#include <array>

// The read end that the audio sink pulls from: an endless stream of mono 32-bit float samples, made by
// the source on demand. It renders into an aligned buffer of its own, since the sink's byte buffer need
// not be aligned for floats, and hands out whole samples only.
class SoundPullDevice final : public QIODevice {
public:
    explicit SoundPullDevice(SoundOutput::Source source, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    // Samples never run out.
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    SoundOutput::Source m_source;
    std::array<float, 512> m_samples{};
};
