#pragma once

#include <cstdint>

// One-shot cues of a round, as the bits the audio thread reads.
enum class SoundCue : std::uint32_t {
    tick = 1,
    go = 2,
    poof = 4,
    win = 8,
};

// What the controller asks of the game's sound. Main thread only; nothing here blocks.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Hum and crackle levels, each held to 0...1; a level above 0 starts the output first.
    virtual void setLevels(double hum, double crackle) = 0;
    // Starts the output if it is not running, and cancels a pending delayed stop.
    virtual void ensureRunning() = 0;
    // ensureRunning(), then the cue sounds in the next buffer.
    virtual void post(SoundCue cue) = 0;
    // Stops the output 3 s from now unless a level is set or a sound starts it again by then.
    virtual void stopSoon() = 0;
};
