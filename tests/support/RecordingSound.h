#pragma once

#include "App/SoundPlayer.h"

#include <QList>

#include <utility>

// A sound player that plays nothing and remembers what it was asked, so tests can assert the cues.
class RecordingSound final : public SoundPlayer {
public:
    struct Levels {
        double hum = 0;
        double crackle = 0;

        friend bool operator==(const Levels&, const Levels&) = default;
    };

    void setLevels(double hum, double crackle) override { levels.append({hum, crackle}); }
    void ensureRunning() override { ++ensures; }
    void post(SoundCue cue) override
    {
        ++ensures;
        cues.append(cue);
    }
    void stopSoon() override { ++stops; }

    QList<SoundCue> takeCues() { return std::exchange(cues, {}); }
    Levels lastLevels() const { return levels.isEmpty() ? Levels{} : levels.last(); }

    QList<SoundCue> cues;
    QList<Levels> levels;
    int ensures = 0;
    int stops = 0;
};
