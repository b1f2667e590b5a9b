#include "FuzzCheck.h"

#include "GeneratorCore/Power/PowerDecoder.h"
#include "GeneratorCore/Power/PowerFilter.h"

#include <algorithm>
#include <cmath>

// Both power decoders on a run of notifications, each in a buffer of exactly its size, and the
// filter that smooths what they decode; in the other mode the filter alone on any numbers at all.
namespace {

void checkReading(const std::optional<PowerReading>& reading)
{
    if (!reading)
        return;
    FUZZ_CHECK(std::isfinite(reading->watts));
    if (reading->cadence)
        FUZZ_CHECK(std::isfinite(*reading->cadence) && *reading->cadence >= 0);
}

// The smoothed value stays finite, never negative, and never above the largest sample taken.
void checkFilter(const PowerFilter& filter, double largest)
{
    const double v = filter.value();
    FUZZ_CHECK(std::isfinite(v) && v >= 0);
    FUZZ_CHECK(v <= largest * (1 + 1e-12));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    PowerFilter filter;
    double largest = 0;
    if (input.byte() & 1) {
        while (!input.empty()) {
            const double watts = input.number();
            const double time = input.number();
            const double smoothing = input.number();
            filter.ingest(watts, time, smoothing);
            if (std::isfinite(watts) && std::isfinite(time) && !std::isnan(smoothing))
                largest = std::max(largest, watts);
            checkFilter(filter, largest);
        }
        return 0;
    }
    const double smoothing = double(input.byte()) / 64; // 0...4 s
    double time = 0;
    while (!input.empty()) {
        const std::uint8_t header = input.byte();
        const QByteArrayView view = input.take(header & 0x3F);
        // An exact copy: decoders must not read past a notification's end.
        const std::unique_ptr<char[]> exact(new char[std::size_t(view.size())]);
        std::copy(view.begin(), view.end(), exact.get());
        const QByteArrayView payload(exact.get(), view.size());
        const std::optional<PowerReading> reading =
            (header & 0x40) ? PowerDecoder::indoorBike(payload) : PowerDecoder::cyclingPower(payload);
        checkReading(reading);
        time += (header & 0x80) ? 1.0 : 0.25;
        if (reading) {
            filter.ingest(reading->watts, time, smoothing);
            largest = std::max(largest, reading->watts);
            checkFilter(filter, largest);
        }
    }
    return 0;
}
