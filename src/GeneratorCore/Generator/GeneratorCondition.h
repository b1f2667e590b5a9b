#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace GeneratorConditions {
Q_NAMESPACE

// The lamp's state in a game. Its text is the enumerator's name.
enum class GeneratorCondition {
    idle,
    underpowered,
    steady,
    overload,
    blowing,
    blown,
    complete,
};
Q_ENUM_NS(GeneratorCondition)

} // namespace GeneratorConditions

using GeneratorConditions::GeneratorCondition;

// Every condition, in declaration order.
inline constexpr std::array<GeneratorCondition, 7> allGeneratorConditions{
    GeneratorCondition::idle,     GeneratorCondition::underpowered, GeneratorCondition::steady,
    GeneratorCondition::overload, GeneratorCondition::blowing,      GeneratorCondition::blown,
    GeneratorCondition::complete,
};

QString generatorConditionText(GeneratorCondition condition);

// Absent for any text that names no condition.
std::optional<GeneratorCondition> generatorConditionFromText(QStringView text);
