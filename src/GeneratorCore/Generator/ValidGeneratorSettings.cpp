/*
 * The constructor is private, so plain settings become this type only through the check in from.
 */
#include "GeneratorCore/Generator/ValidGeneratorSettings.h"

std::optional<ValidGeneratorSettings> ValidGeneratorSettings::from(const GeneratorSettings& settings)
{
    if (!settings.isValid())
        return std::nullopt;
    return ValidGeneratorSettings(settings);
}
