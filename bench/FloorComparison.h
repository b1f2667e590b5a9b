#pragma once

// Times a hot path against its floor, the least work that gives the same result, in one benchmark.
// Absolute times swing from machine to machine and with the load; the ratio of two figures taken in
// alternating batches of the same run holds. The counters are the hot path's and the floor's time
// per call in nanoseconds, their ratio, and the ratio aimed at; the label says what the floor does.
// FloorTableReporter collects them into the table that scripts/bench prints at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace FloorComparison {

// For a figure that is reported, not judged.
inline constexpr double noGoal = 0;

// Counter names, shared with FloorTableReporter.
inline constexpr const char* figureCounter = "ns";
inline constexpr const char* floorCounter = "floor_ns";
inline constexpr const char* ratioCounter = "ratio";
inline constexpr const char* goalCounter = "goal";

namespace detail {

using Clock = std::chrono::steady_clock;

template <class Work> Clock::duration timeBatch(Work& work, std::int64_t calls)
{
    const auto start = Clock::now();
    for (std::int64_t i = 0; i < calls; ++i)
        work();
    return Clock::now() - start;
}

} // namespace detail

// Each benchmark iteration runs a batch of calls of each, the two in alternating order, so that both
// see the same caches, frequency and neighbours. A batch lasts about 20 µs, long beside the clock's
// own cost and short beside the swings of a busy machine. `floorDoes` says in one line what the floor
// does, for the table: the least work the path must do, and nothing that the path skips.
template <class Measured, class Floor>
void compare(benchmark::State& state, std::string_view floorDoes, Measured measured, Floor floor, double goal = noGoal)
{
    state.SetLabel(std::string(floorDoes));
    using detail::Clock;
    const auto target = std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(20));
    // One call of each first, so that a slow path is not run eight times just to size its batch.
    auto probe = std::max(detail::timeBatch(measured, 1), detail::timeBatch(floor, 1));
    if (probe < target)
        probe = std::max(detail::timeBatch(measured, 8), detail::timeBatch(floor, 8)) / 8;
    const std::int64_t batch = std::clamp<std::int64_t>(probe.count() > 0 ? target / probe : 1, 1, 4096);

    Clock::duration measuredTime{};
    Clock::duration floorTime{};
    bool measuredFirst = true;
    for (auto _ : state) {
        if (measuredFirst) {
            measuredTime += detail::timeBatch(measured, batch);
            floorTime += detail::timeBatch(floor, batch);
        } else {
            floorTime += detail::timeBatch(floor, batch);
            measuredTime += detail::timeBatch(measured, batch);
        }
        measuredFirst = !measuredFirst;
    }

    if (state.iterations() == 0)
        return;
    const double calls = static_cast<double>(state.iterations()) * static_cast<double>(batch);
    const double measuredNs = std::chrono::duration<double, std::nano>(measuredTime).count() / calls;
    const double floorNs = std::chrono::duration<double, std::nano>(floorTime).count() / calls;
    state.counters[figureCounter] = measuredNs;
    state.counters[floorCounter] = floorNs;
    state.counters[ratioCounter] = floorNs > 0 ? measuredNs / floorNs : 0;
    state.counters[goalCounter] = goal;
}

} // namespace FloorComparison
