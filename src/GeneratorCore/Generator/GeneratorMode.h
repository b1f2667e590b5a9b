#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace GeneratorModes {
Q_NAMESPACE

// The two games. Stored by its text; the enumerators are named after those texts.
enum class GeneratorMode {
    free,
    challenge,
};
Q_ENUM_NS(GeneratorMode)

} // namespace GeneratorModes

using GeneratorModes::GeneratorMode;

// Every mode, in declaration order.
inline constexpr std::array<GeneratorMode, 2> allGeneratorModes{GeneratorMode::free, GeneratorMode::challenge};

// "free" or "challenge": the stored form.
QString generatorModeText(GeneratorMode mode);

// Absent for any text but the two stored ones.
std::optional<GeneratorMode> generatorModeFromText(QStringView text);

// The name shown to the player.
QString generatorModeTitle(GeneratorMode mode);
