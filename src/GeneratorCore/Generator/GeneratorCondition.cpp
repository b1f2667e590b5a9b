/*
 * Turns a condition into its fixed text and back, the way back by comparing against the forward
 * texts, so each spelling stands only in the switch.
 */
#include "GeneratorCore/Generator/GeneratorCondition.h"

QString generatorConditionText(GeneratorCondition condition)
{
    switch (condition) {
    case GeneratorCondition::idle:
        return QStringLiteral("idle");
    case GeneratorCondition::underpowered:
        return QStringLiteral("underpowered");
    case GeneratorCondition::steady:
        return QStringLiteral("steady");
    case GeneratorCondition::overload:
        return QStringLiteral("overload");
    case GeneratorCondition::blowing:
        return QStringLiteral("blowing");
    case GeneratorCondition::blown:
        return QStringLiteral("blown");
    case GeneratorCondition::complete:
        return QStringLiteral("complete");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<GeneratorCondition> generatorConditionFromText(QStringView text)
{
    // The match is exact, so "Steady" gives nullopt. A condition missing from the array would have
    // a text but never be found by it.
    for (const GeneratorCondition condition : allGeneratorConditions) {
        if (text == generatorConditionText(condition))
            return condition;
    }
    return std::nullopt;
}
