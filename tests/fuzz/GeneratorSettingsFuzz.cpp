#include "FuzzCheck.h"

#include "GeneratorCore/Generator/GeneratorSettings.h"

#include <cmath>

// The stored settings, with the migration of older versions.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const GeneratorSettings::Read read = GeneratorSettings::fromJson(rawBytes(data, size));
    if (!read.settings) {
        FUZZ_CHECK(!read.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(read.error.isEmpty());
    const GeneratorSettings& settings = *read.settings;
    const double doubles[] = {settings.fullWatts, settings.lowerWatts,      settings.upperWatts,
                              settings.duration,  settings.overloadGrace,   settings.smoothing,
                              settings.sputter,   settings.roadFeelStrength};
    const bool allFinite =
        std::all_of(std::begin(doubles), std::end(doubles), [](double v) { return std::isfinite(v); });
    if (settings.isValid())
        FUZZ_CHECK(allFinite);

    // What is read is written as the current version and reads back unchanged: migrated once, never again.
    const std::optional<QByteArray> written = settings.toJson();
    FUZZ_CHECK(written.has_value() == allFinite);
    if (written) {
        const GeneratorSettings::Read again = GeneratorSettings::fromJson(*written);
        FUZZ_CHECK(again.settings && *again.settings == settings);
    }
    return 0;
}
