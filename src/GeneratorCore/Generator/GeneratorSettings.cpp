/*
 * Checks the generator's tunables, previews a brightness from them and converts them to and from
 * their stored JSON. One table of member pointers drives both directions, so writer and reader
 * share keys and order, while "version" and "mode" are handled separately before it. Reading
 * starts from default settings, overwrites what is present and returns at the first error. Neither
 * direction checks ranges: a negative wattage is written and read back, and it is isValid, which
 * previewBrightness calls first, that rejects it.
 */
#include "GeneratorCore/Generator/GeneratorSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLatin1StringView>

#include <algorithm>
#include <cmath>

namespace {

using namespace Qt::Literals::StringLiterals;

// One stored member after "version" and "mode": a number or a Boolean field.
struct Member {
    // Each table row sets exactly one of the two pointers. Both loops test flag first and
    // otherwise use number unchecked, so a row with neither would go through a null member
    // pointer.
    QLatin1StringView key;
    double GeneratorSettings::*number = nullptr;
    bool GeneratorSettings::*flag = nullptr;
};

// In the order the writer emits them.
const Member members[] = {
    {"fullWatts"_L1, &GeneratorSettings::fullWatts},
    {"lowerWatts"_L1, &GeneratorSettings::lowerWatts},
    {"upperWatts"_L1, &GeneratorSettings::upperWatts},
    {"duration"_L1, &GeneratorSettings::duration},
    {"overloadGrace"_L1, &GeneratorSettings::overloadGrace},
    {"smoothing"_L1, &GeneratorSettings::smoothing},
    {"sputter"_L1, &GeneratorSettings::sputter},
    {"roadFeel"_L1, nullptr, &GeneratorSettings::roadFeel},
    {"gentleEffects"_L1, nullptr, &GeneratorSettings::gentleEffects},
    {"roadFeelStrength"_L1, &GeneratorSettings::roadFeelStrength},
};

// Qt's own JSON spelling of one value, so numbers and texts read back exactly.
QByteArray jsonValue(const QJsonValue& value)
{
    // The value is serialised inside a one-element array and the brackets are then cut off, so
    // [0.25] becomes 0.25.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray member(QLatin1StringView key, const QJsonValue& value)
{
    // The key takes the same route, which supplies its quotes: smoothing at 0.25 gives
    // "smoothing":0.25.
    return jsonValue(QString(key)) + ':' + jsonValue(value);
}

GeneratorSettings::Read failure(const QString& reason)
{
    return {std::nullopt, reason};
}

QString wrongType(QLatin1StringView key, const char* expected)
{
    return QStringLiteral("The stored generator setting \"%1\" is not %2.").arg(key, QLatin1StringView(expected));
}

// Whether a member holds a value to read: absent and null both mean "take the default".
bool present(const QJsonValue& value)
{
    return !value.isUndefined() && !value.isNull();
}

} // namespace

bool GeneratorSettings::isValid() const
{
    const double doubles[] = {fullWatts,     lowerWatts, upperWatts, duration,
                              overloadGrace, smoothing,  sputter,    roadFeelStrength};
    for (const double value : doubles) {
        // Infinity would pass the comparisons below that have no upper bound, such as fullWatts >
        // 0, so it must be caught here.
        if (!std::isfinite(value))
            return false;
    }
    return fullWatts > 0 && lowerWatts > 0 && lowerWatts < upperWatts && duration > 0 && overloadGrace >= 0 &&
           smoothing >= 0 && sputter >= 0 && sputter <= 1 && roadFeelStrength >= 0 && roadFeelStrength <= 1;
}

double GeneratorSettings::previewBrightness(double watts) const
{
    // Invalid settings (a zero full-light wattage, a band of zero width...) would divide by zero.
    if (!isValid())
        return 0;
    // With fullWatts at 200, 100 W gives 0.5 and 300 W is capped at 1.
    if (mode == GeneratorMode::free)
        return std::min(watts / fullWatts, 1.0);
    // Meets the next branch at 0.7: with a lower edge of 120, 60 W gives 0.35.
    if (watts < lowerWatts)
        return 0.7 * watts / lowerWatts;
    // For a band of 120 to 180, 150 W gives 0.7 + 0.3 * 30 / 60 = 0.85.
    if (watts <= upperWatts)
        return 0.7 + 0.3 * (watts - lowerWatts) / std::max(upperWatts - lowerWatts, 1.0);
    return 1;
}

std::optional<QByteArray> GeneratorSettings::toJson() const
{
    QByteArray out;
    // The stamp matters to fromJson: a grace of 1.0 written here carries the current version and
    // is therefore kept on reading.
    out += '{' + member("version"_L1, currentVersion);
    out += ',' + member("mode"_L1, generatorModeText(mode));
    for (const Member& m : members) {
        if (m.flag) {
            out += ',' + member(m.key, this->*m.flag);
            continue;
        }
        const double value = this->*m.number;
        // Qt would write a non-finite number as null, which reads back as the default: refuse instead.
        if (!std::isfinite(value))
            return std::nullopt;
        out += ',' + member(m.key, value);
    }
    out += '}';
    return out;
}

GeneratorSettings::Read GeneratorSettings::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(
            QStringLiteral("The stored generator settings are not valid JSON: %1.").arg(parseError.errorString()));
    if (!document.isObject())
        return failure(QStringLiteral("The stored generator settings are not a JSON object."));
    const QJsonObject object = document.object();

    // Before version 2 the default grace was 1.0; it moved to 1.5, and a stored 1.0 moves with it.
    bool beforeVersion2 = true;
    // A missing or null version leaves beforeVersion2 true, so unversioned settings get the grace
    // change as well.
    const QJsonValue version = object.value("version"_L1);
    if (present(version)) {
        const double number = version.toDouble();
        if (!version.isDouble() || std::trunc(number) != number)
            return failure(wrongType("version"_L1, "an integer"));
        beforeVersion2 = number < 2;
    }

    GeneratorSettings settings;
    const QJsonValue mode = object.value("mode"_L1);
    if (present(mode)) {
        if (!mode.isString())
            return failure(wrongType("mode"_L1, "a text"));
        const std::optional<GeneratorMode> read = generatorModeFromText(mode.toString());
        if (!read)
            return failure(QStringLiteral("The stored generator mode \"%1\" is neither \"free\" nor \"challenge\".")
                               .arg(mode.toString()));
        settings.mode = *read;
    }

    for (const Member& m : members) {
        const QJsonValue value = object.value(m.key);
        if (!present(value))
            continue;
        if (m.flag) {
            if (!value.isBool())
                return failure(wrongType(m.key, "true or false"));
            settings.*m.flag = value.toBool();
        } else {
            if (!value.isDouble())
                return failure(wrongType(m.key, "a number"));
            settings.*m.number = value.toDouble();
        }
    }

    // Has to follow the loop, which loads the grace. 1.0 is exact in binary, so equality is
    // reliable, and a stored 1.01 stays as it is.
    if (beforeVersion2 && present(object.value("overloadGrace"_L1)) && settings.overloadGrace == 1.0)
        settings.overloadGrace = 1.5;
    return {settings, {}};
}
