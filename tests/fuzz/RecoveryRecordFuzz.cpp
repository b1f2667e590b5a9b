#include "FuzzCheck.h"

#include "App/RecoveryRecord.h"
#include "Connections/HueAPI/HueAPI.h"

#include <cmath>

// The light-recovery record as the next launch finds it on disk, whatever happened to the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Result<RecoveryRecord> read = RecoveryRecord::fromJson(rawBytes(data, size));
    if (!read) {
        FUZZ_CHECK(!read.error().description().trimmed().isEmpty());
        return 0;
    }
    const RecoveryRecord& record = *read;
    // Requests are built from these ids.
    FUZZ_CHECK(HueAPI::isResourceID(record.areaID));
    for (const LightSnapshot& light : record.lights) {
        FUZZ_CHECK(HueAPI::isResourceID(light.id));
        // Only what the Bridge takes back: anything else could never be restored.
        FUZZ_CHECK(!light.brightness || (*light.brightness >= 0 && *light.brightness <= 100));
        FUZZ_CHECK(!light.mirek || (*light.mirek >= 153 && *light.mirek <= 500));
        FUZZ_CHECK(!light.xy || (light.xy->x >= 0 && light.xy->x <= 1 && light.xy->y >= 0 && light.xy->y <= 1));
        const RGB colour = light.rgb();
        for (const double v : {colour.r, colour.g, colour.b})
            FUZZ_CHECK(std::isfinite(v) && v >= 0 && v <= 1);
        (void)light.restoration();
    }
    FUZZ_CHECK(!record.mayStop(std::nullopt));
    if (record.ownerID) {
        FUZZ_CHECK(record.mayStop(record.ownerID) == !record.ownerID->isEmpty());
        FUZZ_CHECK(record.mayStop(record.ownerID->toUpper()) == record.mayStop(record.ownerID->toLower()));
    }
    // What is read is written back as it was read.
    const Result<RecoveryRecord> again = RecoveryRecord::fromJson(record.toJson());
    FUZZ_CHECK(again && *again == record);
    return 0;
}
