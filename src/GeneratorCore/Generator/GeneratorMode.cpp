/*
 * Gives each mode a text for storage, which can be read back, and a title for display, which
 * cannot.
 */
#include "GeneratorCore/Generator/GeneratorMode.h"

QString generatorModeText(GeneratorMode mode)
{
    switch (mode) {
    case GeneratorMode::free:
        return QStringLiteral("free");
    case GeneratorMode::challenge:
        return QStringLiteral("challenge");
    }
    return {};
}

std::optional<GeneratorMode> generatorModeFromText(QStringView text)
{
    // Case counts: "Free" is refused, and so is the title "Free ride".
    for (const GeneratorMode mode : allGeneratorModes) {
        if (text == generatorModeText(mode))
            return mode;
    }
    return std::nullopt;
}

// Rewording a title leaves stored settings readable; changing generatorModeText does not.
QString generatorModeTitle(GeneratorMode mode)
{
    switch (mode) {
    case GeneratorMode::free:
        return QStringLiteral("Free ride");
    case GeneratorMode::challenge:
        return QStringLiteral("Don't blow it");
    }
    return {};
}
