/*
 * Carries a lamp's state from a Bridge resource through a JSON record and back into the body of a
 * PUT. The two ways in differ in strictness: fromLight takes whichever fields the resource has,
 * while fromJson gives up the whole record over one bad value. fromLight fills in a colour point
 * or a mirek, never both, but a record may hold both, and restoration then sends only the mirek.
 */
#include "GeneratorCore/Hue/LightSnapshot.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// An optional JSON member: absent and null give no value, any other value must be readable.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const char* key, std::optional<T>& target, Read read)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // Absent and null have already returned, so an empty target here can only mean that read
    // refused the value.
    target = read(value);
    return target.has_value();
}

std::optional<double> readNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// A whole number within the signed 64-bit range; 366.5 is no mirek.
std::optional<qint64> readInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // A number held as a 64-bit integer is returned without passing through double, which would
    // turn 9007199254740993 into 9007199254740992.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // NaN fails the first test because it differs from itself, and the infinities fail the range.
    // The upper bound is exclusive since 2^63 does not fit, while -2^63 does.
    if (std::trunc(number) != number || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace

LightSnapshot LightSnapshot::fromLight(const HueResource& light)
{
    LightSnapshot snapshot;
    snapshot.id = light.id;
    snapshot.on = light.on && light.on->on;
    if (light.dimming)
        snapshot.brightness = light.dimming->brightness;
    const auto& temperature = light.color_temperature;
    // An absent mirek_valid compares unequal to true, so without a confirmed temperature mode, or
    // without a mirek value, the colour point is taken instead.
    if (temperature && temperature->mirek_valid == true && temperature->mirek)
        snapshot.mirek = temperature->mirek;
    else if (light.color)
        snapshot.xy = light.color->xy;
    return snapshot;
}

QJsonObject LightSnapshot::restoration() const
{
    QJsonObject body{{QStringLiteral("on"), QJsonObject{{QStringLiteral("on"), on}}}};
    if (brightness)
        body.insert(QStringLiteral("dimming"), QJsonObject{{QStringLiteral("brightness"), *brightness}});
    if (mirek)
        body.insert(QStringLiteral("color_temperature"), QJsonObject{{QStringLiteral("mirek"), *mirek}});
    else if (xy)
        body.insert(QStringLiteral("color"), QJsonObject{{QStringLiteral("xy"), xy->toJson()}});
    return body;
}

QJsonObject LightSnapshot::lightsOnRestoration()
{
    return {{QStringLiteral("on"), QJsonObject{{QStringLiteral("on"), true}}},
            {QStringLiteral("dimming"), QJsonObject{{QStringLiteral("brightness"), 70}}}};
}

RGB LightSnapshot::rgb() const
{
    if (!on)
        return RGB::black;
    // A damaged record may hold any brightness; the channel colour stays within 0...1 all the same.
    double k = brightness ? *brightness / 100 : 1;
    // NaN is caught first because std::clamp would hand it back. A brightness of 150 gives 1.5 and
    // is held to 1; the warm white depends on this, as scaled does not clamp.
    k = std::isnan(k) ? 0 : std::clamp(k, 0.0, 1.0);
    return xy ? RGB::from(*xy, k) : RGB::warm.scaled(k);
}

QJsonObject LightSnapshot::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("on"), on}};
    if (brightness)
        object.insert(QStringLiteral("brightness"), *brightness);
    if (xy)
        object.insert(QStringLiteral("xy"), xy->toJson());
    if (mirek)
        object.insert(QStringLiteral("mirek"), *mirek);
    return object;
}

std::optional<LightSnapshot> LightSnapshot::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue on = object.value(QLatin1String("on"));
    if (!id.isString() || !on.isBool())
        return std::nullopt;

    LightSnapshot snapshot;
    snapshot.id = id.toString();
    snapshot.on = on.toBool();
    if (!readOptional(object, "brightness", snapshot.brightness, readNumber) ||
        !readOptional(object, "xy", snapshot.xy, HueXY::fromJson) ||
        !readOptional(object, "mirek", snapshot.mirek, readInteger))
        return std::nullopt;
    return snapshot;
}
