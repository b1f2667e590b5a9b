#pragma once

#include "App/SoundPlayer.h"

// Sound that makes none: for a computer with no sound output, and for tests that don't listen.
class SilentSound final : public SoundPlayer {
public:
    void setLevels(double hum, double crackle) override;
    void ensureRunning() override;
    void post(SoundCue cue) override;
    void stopSoon() override;
};
