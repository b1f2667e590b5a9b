#include "App/SoundFX/SoundFX.h"

Q_LOGGING_CATEGORY(soundLog, "com.tallowby.glowmill.sound")

SoundFX::SoundFX(Clock& clock, std::unique_ptr<SoundOutput> output) : m_clock(clock), m_output(std::move(output))
{
    // The output is dropped on failure; the next sound starts a new one.
    QObject::connect(m_output.get(), &SoundOutput::failed, [](const QString& description) {
        qCCritical(soundLog, "audio engine failed: %s", qUtf8Printable(description));
    });
}

SoundFX::~SoundFX()
{
    m_output->stop();
}

void SoundFX::setLevels(double hum, double crackle)
{
    if (hum > 0 || crackle > 0)
        ensureRunning();
    m_shared->hum.store(Shared::levelBits(hum), std::memory_order_relaxed);
    m_shared->crackle.store(Shared::levelBits(crackle), std::memory_order_relaxed);
}

void SoundFX::ensureRunning()
{
    m_stopTask.reset();
    if (m_output->isActive())
        return;
    // No output device: silence, and nothing to report.
    const int rate = m_output->preferredRate();
    if (rate <= 0)
        return;
    // Cues posted while no output could run are stale by now: a poof must not sound minutes after the
    // bulb blew. The caller's own cue is added after this returns.
    m_shared->pending.store(0, std::memory_order_relaxed);
    // A fresh set of voices per stream, so the hum fades in from 0 and nothing carries over.
    m_output->start(rate, [shared = m_shared, voices = Voices(rate)](std::span<float> out) mutable {
        voices.render(out, *shared);
    });
}

void SoundFX::post(SoundCue cue)
{
    ensureRunning();
    m_shared->pending.fetch_or(static_cast<std::uint32_t>(cue), std::memory_order_relaxed);
}

void SoundFX::stopSoon()
{
    m_stopTask = m_clock.startTimer(stopDelay, false, [this] {
        m_stopTask.reset();
        // Kept running while either level is set (all 64 bits of both words zero means silence).
        if (m_shared->hum.load(std::memory_order_relaxed) == 0 &&
            m_shared->crackle.load(std::memory_order_relaxed) == 0)
            m_output->stop();
    });
}
