/*
 * Turns the sink's byte requests into calls to the source, filling each request block by block
 * through the member buffer; writing is refused.
 */
#include "App/SoundFX/SoundPullDevice.h"

#include <algorithm>
#include <cstring>

SoundPullDevice::SoundPullDevice(SoundOutput::Source source, QObject* parent)
    : QIODevice(parent), m_source(std::move(source))
{}

qint64 SoundPullDevice::bytesAvailable() const
{
    return QIODevice::bytesAvailable() + qint64(sizeof m_samples);
}

qint64 SoundPullDevice::readData(char* data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    // Rounded down to whole floats: 4099 bytes give 1024 samples, rendered as two blocks of 512,
    // and 4096 is returned.
    const auto wanted = static_cast<std::size_t>(maxSize) / sizeof(float);
    std::size_t done = 0;
    while (done < wanted) {
        // Never more than the smaller of the two buffers.
        const std::size_t count = std::min(wanted - done, m_samples.size());
        m_source(std::span<float>(m_samples.data(), count));
        std::memcpy(data + done * sizeof(float), m_samples.data(), count * sizeof(float));
        done += count;
    }
    return qint64(done * sizeof(float));
}

qint64 SoundPullDevice::writeData(const char*, qint64)
{
    return -1;
}
