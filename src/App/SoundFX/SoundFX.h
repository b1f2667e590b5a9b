#pragma once

#include "App/SoundFX/SoundOutput.h"
#include "App/SoundFX/SoundShared.h"
#include "App/SoundFX/SoundVoices.h"
#include "App/SoundPlayer.h"
#include "Platform/Clock.h"

#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(soundLog)

// The game's sound, all of it synthesized: the hum and crackle that follow a challenge's overload and
// the four cues of a round. The output runs only while sound is wanted: it starts with the first sound
// and stops 3 s after the last request for silence, unless a sound or a level keeps it. Main thread only;
// the samples are made on the output's thread, which sees nothing but the shared words.
class SoundFX final : public SoundPlayer {
public:
    using Shared = SoundShared;
    using Voices = SoundVoices;

    static constexpr double stopDelay = 3.0; // seconds

    SoundFX(Clock& clock, std::unique_ptr<SoundOutput> output);
    ~SoundFX() override;
    SoundFX(const SoundFX&) = delete;
    SoundFX& operator=(const SoundFX&) = delete;

    void setLevels(double hum, double crackle) override;
    void ensureRunning() override;
    void post(SoundCue cue) override;
    void stopSoon() override;

    // The words the output's thread reads.
    const Shared& shared() const { return *m_shared; }

private:
    Clock& m_clock;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::unique_ptr<SoundOutput> m_output;
    std::unique_ptr<ClockTimer> m_stopTask;
};
