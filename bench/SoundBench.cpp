#include "App/SoundFX/SoundVoices.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

// One 20 ms buffer at 48 kHz, as the output's thread renders it. The audio thread has a deadline, so
// the figure that counts is absolute: "deadline%" is the share of the buffer's own 20 ms spent making
// it, and must stay under 1.
namespace {

constexpr double rate = 48000.0;
constexpr std::size_t frames = 960;
constexpr double bufferSeconds = 0.02;

// The time spent over the audio time rendered, in percent.
void reportShareOfDeadline(benchmark::State& state, std::chrono::steady_clock::duration spent)
{
    const double seconds = std::chrono::duration<double>(spent).count();
    state.counters["deadline%"] = 100.0 * seconds / (double(state.iterations()) * bufferSeconds);
}

} // namespace

// Every voice sounding: full hum and crackle, and all four cues started again with every buffer.
static void RenderBufferEveryVoice(benchmark::State& state)
{
    SoundVoices voices(rate);
    SoundShared shared;
    shared.hum = SoundShared::levelBits(1.0);
    shared.crackle = SoundShared::levelBits(1.0);
    std::array<float, frames> out{};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        shared.pending.fetch_or(SoundVoices::tickBit | SoundVoices::goBit | SoundVoices::poofBit | SoundVoices::winBit,
                                std::memory_order_relaxed);
        voices.render(out, shared);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportShareOfDeadline(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(RenderBufferEveryVoice);

// The floor: nothing sounds, so each sample costs the comparisons of the silent voices.
static void RenderBufferSilent(benchmark::State& state)
{
    SoundVoices voices(rate);
    SoundShared shared;
    std::array<float, frames> out{};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        voices.render(out, shared);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportShareOfDeadline(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(RenderBufferSilent);
