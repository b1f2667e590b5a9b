#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

// The three words the main thread and the audio thread share; nothing else crosses between them.
// The main thread ORs cue bits into `pending` and stores the levels; the audio thread swaps `pending`
// with 0 and loads both levels once per buffer. Relaxed ordering throughout: each word stands alone.
struct SoundShared {
    std::atomic<std::uint32_t> pending{0};
    // The bits of a double 0...1.
    std::atomic<std::uint64_t> hum{0};
    std::atomic<std::uint64_t> crackle{0};

    // A level held to 0...1. NaN counts as 0, and every level at or below 0 becomes +0.0, so that "both
    // levels off" is always the all-zero word the delayed stop looks for (-0.0 is not).
    static double heldLevel(double level)
    {
        if (!(level > 0.0))
            return 0.0;
        return level >= 1.0 ? 1.0 : level;
    }
    static std::uint64_t levelBits(double level) { return std::bit_cast<std::uint64_t>(heldLevel(level)); }
    // The level a stored word holds, held to 0...1 again so that no word can put a NaN into the voices.
    static double level(std::uint64_t bits) { return heldLevel(std::bit_cast<double>(bits)); }

    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};
