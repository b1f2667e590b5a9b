#include "App/RecoveryRecord.h"

#include "Connections/HueAPI/HueAPI.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// QJsonObject sorts its keys; the record keeps its field order, so the outer object is written by hand
// with Qt's own escaping.
QByteArray jsonValue(const QJsonValue& value)
{
    // The value is serialised as the only element of an array and the two brackets are cut off:
    // the text abc becomes ["abc"] and then "abc", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The id as it may appear in a message: a damaged file can hold anything.
QString quoted(const QString& id)
{
    // Cut to 80 characters so that a huge id cannot swell the message.
    return QLatin1Char('"') + id.left(80) + QLatin1Char('"');
}

// Why the Bridge would refuse to restore this state, or nothing when it would take it: brightness is a
// percentage, a colour point lies in the unit square and colour temperature runs from 153 to 500 mirek.
std::optional<QString> outOfRange(const LightSnapshot& light)
{
    if (light.brightness && !(*light.brightness >= 0 && *light.brightness <= 100))
        return QStringLiteral("a brightness of %1, outside 0 to 100").arg(*light.brightness);
    if (light.xy && !(light.xy->x >= 0 && light.xy->x <= 1 && light.xy->y >= 0 && light.xy->y <= 1))
        return QStringLiteral("the colour point (%1, %2), outside 0 to 1").arg(light.xy->x).arg(light.xy->y);
    if (light.mirek && !(*light.mirek >= 153 && *light.mirek <= 500))
        return QStringLiteral("a colour temperature of %1 mirek, outside 153 to 500").arg(*light.mirek);
    return std::nullopt;
}

} // namespace

bool RecoveryRecord::mayStop(const std::optional<QString>& activeOwnerID) const
{
    // Two empty ids would compare equal, so an absent or empty owner on either side gives false
    // before the comparison.
    if (!ownerID || ownerID->isEmpty() || !activeOwnerID || activeOwnerID->isEmpty())
        return false;
    return ownerID->compare(*activeOwnerID, Qt::CaseInsensitive) == 0;
}

QByteArray RecoveryRecord::toJson() const
{
    QJsonArray snapshots;
    for (const LightSnapshot& light : lights)
        snapshots.append(light.toJson());

    QByteArray out;
    out += "{\"bridgeID\":" + jsonValue(bridgeID);
    out += ",\"areaID\":" + jsonValue(areaID);
    // An absent owner is left out rather than written as null; fromJson() reads both as no owner.
    if (ownerID)
        out += ",\"ownerID\":" + jsonValue(*ownerID);
    out += ",\"lights\":" + QJsonDocument(snapshots).toJson(QJsonDocument::Compact);
    out += '}';
    return out;
}

Result<RecoveryRecord> RecoveryRecord::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return AppError::message(QStringLiteral("The file is not valid JSON: %1.").arg(parseError.errorString()));
    if (!document.isObject())
        return AppError::message(QStringLiteral("The file does not hold a JSON object."));
    const QJsonObject object = document.object();

    RecoveryRecord record;
    for (const auto& [key, target] : {std::pair{"bridgeID", &record.bridgeID}, std::pair{"areaID", &record.areaID}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return AppError::message(QStringLiteral("The record has no \"%1\".").arg(QLatin1String(key)));
        if (!value.isString())
            return AppError::message(QStringLiteral("The record's \"%1\" is not a text.").arg(QLatin1String(key)));
        *target = value.toString();
    }

    const QJsonValue owner = object.value(QLatin1String("ownerID"));
    if (owner.isString())
        record.ownerID = owner.toString();
    else if (!owner.isUndefined() && !owner.isNull())
        return AppError::message(QStringLiteral("The record's \"ownerID\" is not a text."));

    const QJsonValue lights = object.value(QLatin1String("lights"));
    if (lights.isUndefined())
        return AppError::message(QStringLiteral("The record has no \"lights\"."));
    if (!lights.isArray())
        return AppError::message(QStringLiteral("The record's \"lights\" is not a list."));
    const QJsonArray snapshots = lights.toArray();
    record.lights.reserve(snapshots.size());
    for (qsizetype index = 0; index < snapshots.size(); ++index) {
        std::optional<LightSnapshot> snapshot = LightSnapshot::fromJson(snapshots.at(index));
        if (!snapshot)
            return AppError::message(QStringLiteral("Lamp %1 of the record cannot be read.").arg(index + 1));
        record.lights.append(std::move(*snapshot));
    }

    // Restore requests are built from these ids: anything else would change the request's path.
    if (!HueAPI::isResourceID(record.areaID))
        return AppError::message(QStringLiteral("The area id %1 is not a Hue resource id.").arg(quoted(record.areaID)));
    for (qsizetype index = 0; index < record.lights.size(); ++index) {
        const LightSnapshot& light = record.lights[index];
        if (!HueAPI::isResourceID(light.id))
            return AppError::message(QStringLiteral("The lamp id %1 is not a Hue resource id.").arg(quoted(light.id)));
        // The restore would send it to the Bridge, which refuses it: the lamp could never be settled.
        if (const std::optional<QString> why = outOfRange(light))
            return AppError::message(QStringLiteral("Lamp %1 of the record has %2.").arg(index + 1).arg(*why));
    }
    return record;
}
