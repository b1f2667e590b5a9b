#pragma once

#include <optional>

// Exponential smoothing of trainer watts, so that the engine sees a steady value. Times are seconds of
// uptime passed in by the caller; the filter keeps no clock.
class PowerFilter {
public:
    // The smoothed power in watts; 0 before the first sample.
    double value() const { return m_value; }

    // Back to the state of a new filter: the next sample is taken as it is.
    void reset();

    // Takes a sample of `watts` at `time` with the time constant `smoothing` (seconds; 0 or less takes
    // every sample unchanged) and returns the smoothed value. Negative watts count as 0. A sample with a
    // non-finite value or time, a NaN time constant, or a time not later than the last one changes nothing.
    double ingest(double watts, double time, double smoothing);

private:
    double m_value = 0.0;
    std::optional<double> m_lastTime;
};
