#pragma once

#include "GeneratorCore/Generator/GeneratorSettings.h"

#include <optional>

// Settings that passed GeneratorSettings::isValid, checked once when they are made. Settings change
// rarely and the engine steps 25 times a second, so a holder of these steps without checking again.
class ValidGeneratorSettings {
public:
    // Absent when the settings are not valid.
    static std::optional<ValidGeneratorSettings> from(const GeneratorSettings& settings);

    const GeneratorSettings& settings() const { return m_settings; }

    friend bool operator==(const ValidGeneratorSettings&, const ValidGeneratorSettings&) = default;

private:
    explicit ValidGeneratorSettings(const GeneratorSettings& settings) : m_settings(settings) {}

    GeneratorSettings m_settings;
};
