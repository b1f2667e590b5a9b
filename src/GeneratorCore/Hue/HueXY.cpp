/*
 * Converts a chromaticity point to and from its JSON object, checking types but not ranges, so an
 * x of 5 is read as it stands.
 */
#include "GeneratorCore/Hue/HueXY.h"

QJsonObject HueXY::toJson() const
{
    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

std::optional<HueXY> HueXY::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue x = object.value(QLatin1String("x"));
    const QJsonValue y = object.value(QLatin1String("y"));
    if (!x.isDouble() || !y.isDouble())
        return std::nullopt;
    return HueXY{x.toDouble(), y.toDouble()};
}
