#pragma once

#include "GeneratorCore/Generator/GeneratorMode.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The player's tunables. A plain value; the engine takes it with every step.
struct GeneratorSettings {
    GeneratorMode mode = GeneratorMode::free;
    double fullWatts = 200;        // free ride: power that gives full brightness
    double lowerWatts = 120;       // challenge: lower edge of the power band
    double upperWatts = 180;       // challenge: upper edge of the power band
    double duration = 60;          // challenge: length of a round, seconds
    double overloadGrace = 1.5;    // challenge: seconds above the band before the bulb blows
    double smoothing = 0.25;       // time constant of the power filter, seconds; not read by the engine
    double sputter = 0.3;          // 0...1, depth of the flicker while underpowered
    bool roadFeel = false;         // pedal rattle wanted
    bool gentleEffects = false;    // no sputter, no overload flicker, a linear fade instead of the blow-out
    double roadFeelStrength = 0.7; // 0...1

    // The version the writer stores.
    static constexpr int currentVersion = 3;

    struct Read;

    friend bool operator==(const GeneratorSettings&, const GeneratorSettings&) = default;

    // Every double finite and every value inside its range.
    bool isValid() const;

    // The brightness the idle stage previews for these smoothed watts, 0...1: the share of fullWatts in
    // free ride; in the challenge 0.7 at the band's lower end, rising to 1 at its upper end. 0 for
    // invalid settings.
    double previewBrightness(double watts) const;

    // One compact JSON object with all twelve members, "version" first. Absent when a double is not
    // finite, since JSON has no way to hold it.
    std::optional<QByteArray> toJson() const;

    // Reads the stored object: absent or null members take their defaults, unknown members are
    // ignored, and a grace of exactly 1.0 stored before version 2 becomes 1.5. Fails as a whole, with
    // the reason, when the bytes are not a JSON object, a member has the wrong JSON type or "mode" is
    // not a mode's text. Does not test isValid.
    static Read fromJson(const QByteArray& json);
};

// What reading the stored settings gave: the settings, or why there are none.
struct GeneratorSettings::Read {
    std::optional<GeneratorSettings> settings;
    QString error; // empty when settings holds a value
};
