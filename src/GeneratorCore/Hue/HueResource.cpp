/*
 * Turns one JSON object of a Bridge reply into a HueResource. The readers build on each other: the
 * scalar ones check the JSON type, readRequired and readOptional look up a key and hand its value
 * to a reader, and listReader makes a reader for a list out of one for its elements. fromJson
 * reads the two identifiers first, and a failure there ends the read with its reason. The other
 * fields then go through readField, which turns an unreadable value into an empty optional. The
 * readers share no state, so the order of those fields has no effect on the result.
 */
#include "GeneratorCore/Hue/HueResource.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Every reader below fills `out` and says whether the value could be read. Inside a resource's fields
// a failure is never reported, only whether it happened, so no path is built on these paths.

bool isAbsent(const QJsonValue& value)
{
    // QJsonObject::value() gives undefined for a missing key, so a missing key and an explicit
    // null are treated alike here.
    return value.isUndefined() || value.isNull();
}

bool readText(const QJsonValue& value, QString& out)
{
    // The type is tested first because toString() gives an empty text for a value that is no
    // string, which could not be told from a real empty text.
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readBool(const QJsonValue& value, bool& out)
{
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool readDouble(const QJsonValue& value, double& out)
{
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

// Qt's parser keeps every integer written without fraction or exponent exactly across the signed 64-bit
// range; other numbers it keeps as doubles, which toInteger() takes only when integral and in range. So
// 3.0 and 3e0 read as 3 (beyond 2^53 such a form may already be rounded by the parser), while 3.5 and
// 2^63 fail.
bool readInteger(const QJsonValue& value, qint64& out)
{
    if (!value.isDouble())
        return false;
    const qint64 integer = value.toInteger(0);
    // toInteger() returns its argument when the value is no integer, so a 0 is ambiguous and a
    // second default settles it. For 3.5 the calls give 0 and 1, which fails; a real 0 gives 0
    // twice and is kept.
    if (integer == 0 && value.toInteger(1) == 1)
        return false;
    out = integer;
    return true;
}

template <typename T, typename Read> bool readRequired(const QJsonObject& object, QLatin1String key, T& out, Read read)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return false;
    return read(value, out);
}

// Absent or null leaves `out` empty and succeeds; a present value must be readable.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, QLatin1String key, std::optional<T>& out, Read read)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    // A reader can fail half way, as readRef does when it has set rid and then refuses rtype. The
    // value is therefore built aside and reaches `out` only when complete.
    T read_value{};
    if (!read(value, read_value))
        return false;
    out = std::move(read_value);
    return true;
}

// A list is read whole: one unreadable element fails it.
template <typename T, typename Read> auto listReader(Read read)
{
    // T cannot be deduced and is named by the caller. `read` is captured by copy, so the returned
    // reader may outlive this call. An empty array succeeds with an empty list, which stays
    // distinct from an absent one.
    return [read](const QJsonValue& value, QList<T>& out) {
        if (!value.isArray())
            return false;
        const QJsonArray array = value.toArray();
        out.reserve(array.size());
        for (const QJsonValue element : array) {
            T item{};
            if (!read(element, item))
                return false;
            // Elements are added to what `out` already holds, so it must come in empty; after a
            // failure it keeps the elements read so far, and the caller has to drop it.
            out.append(std::move(item));
        }
        return true;
    };
}

bool readRef(const QJsonValue& value, HueRef& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readRequired(object, QLatin1String("rid"), out.rid, readText) &&
           readRequired(object, QLatin1String("rtype"), out.rtype, readText);
}

// An object with neither key still reads as metadata, but a name of the wrong type, such as 5,
// fails the metadata as a whole, and HueResource::name() then falls back to the type.
bool readMetadata(const QJsonValue& value, HueMetadata& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readOptional(object, QLatin1String("name"), out.name, readText) &&
           readOptional(object, QLatin1String("archetype"), out.archetype, readText);
}

// The key occurs at two levels, as in {"on": {"on": true}}: fromJson looks up the outer one, and
// this reader gets the inner object.
bool readOn(const QJsonValue& value, HueOn& out)
{
    return value.isObject() && readRequired(value.toObject(), QLatin1String("on"), out.on, readBool);
}

bool readDimming(const QJsonValue& value, HueDimming& out)
{
    return value.isObject() && readRequired(value.toObject(), QLatin1String("brightness"), out.brightness, readDouble);
}

bool readXY(const QJsonValue& value, HueXY& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readRequired(object, QLatin1String("x"), out.x, readDouble) &&
           readRequired(object, QLatin1String("y"), out.y, readDouble);
}

bool readColor(const QJsonValue& value, HueColor& out)
{
    return value.isObject() && readRequired(value.toObject(), QLatin1String("xy"), out.xy, readXY);
}

// A null mirek is accepted and stays empty, while a mirek of 366.5 fails the whole object, so a
// readable mirek_valid beside it is lost too.
bool readTemperature(const QJsonValue& value, HueTemperature& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readOptional(object, QLatin1String("mirek"), out.mirek, readInteger) &&
           readOptional(object, QLatin1String("mirek_valid"), out.mirek_valid, readBool);
}

bool readGradient(const QJsonValue& value, HueGradient& out)
{
    return value.isObject() &&
           readOptional(value.toObject(), QLatin1String("points_capable"), out.points_capable, readInteger);
}

bool readPosition(const QJsonValue& value, HuePosition& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readRequired(object, QLatin1String("x"), out.x, readDouble) &&
           readRequired(object, QLatin1String("y"), out.y, readDouble) &&
           readRequired(object, QLatin1String("z"), out.z, readDouble);
}

bool readChannelMember(const QJsonValue& value, HueChannelMember& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readRequired(object, QLatin1String("service"), out.service, readRef) &&
           readOptional(object, QLatin1String("index"), out.index, readInteger);
}

// Failure travels upwards: a member without a service fails its member list, then the channel,
// then the list of channels, which readField leaves empty. A caller thus sees all the channels or
// none.
bool readChannel(const QJsonValue& value, HueChannel& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readRequired(object, QLatin1String("channel_id"), out.channel_id, readInteger) &&
           readRequired(object, QLatin1String("members"), out.members,
                        listReader<HueChannelMember>(readChannelMember)) &&
           readOptional(object, QLatin1String("position"), out.position, readPosition);
}

// A resource's own optional field: whatever cannot be read is left out, and the resource stays.
template <typename T, typename Read>
void readField(const QJsonObject& object, QLatin1String key, std::optional<T>& out, Read read)
{
    // readOptional leaves `out` as it was on failure, so the reset is what makes the field empty
    // whatever it held before.
    if (!readOptional(object, key, out, read))
        out.reset();
}

// The identifying text fields fail the resource, with the reason and where.
std::optional<HueReadFailure> readIdentifier(const QJsonObject& object, const QString& key, QString& out)
{
    // Unlike the bool readers, an empty result means success here. A missing key is named apart
    // from the path, since there is no value to point at; a null or mistyped value has the key in
    // its path. An empty text is accepted.
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return HueReadFailure{HueReadFailure::Kind::missingKey, {}, key, {}};
    if (value.isNull())
        return HueReadFailure{HueReadFailure::Kind::null, {key}, {}, {}};
    if (!value.isString())
        return HueReadFailure{HueReadFailure::Kind::unexpectedType, {key}, {}, {}};
    out = value.toString();
    return std::nullopt;
}

} // namespace

QString HueResource::name() const
{
    if (metadata && metadata->name)
        return *metadata->name;
    // replace() changes the string in place, so it works on a copy of type.
    // "entertainment_configuration" gives "Unnamed entertainment configuration".
    return QStringLiteral("Unnamed ") + QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

HueReadResult<HueResource> HueResource::fromJson(const QJsonValue& json)
{
    // Null gets its own failure kind; other non-objects, undefined included, count as an
    // unexpected type. The path is empty because the given value itself is at fault.
    if (json.isNull())
        return HueReadFailure{HueReadFailure::Kind::null, {}, {}, {}};
    if (!json.isObject())
        return HueReadFailure{HueReadFailure::Kind::unexpectedType, {}, {}, {}};
    const QJsonObject object = json.toObject();

    HueResource resource;
    // When both identifiers are unreadable, the failure reported is the one for "id".
    if (auto failure = readIdentifier(object, QStringLiteral("id"), resource.id))
        return *failure;
    if (auto failure = readIdentifier(object, QStringLiteral("type"), resource.type))
        return *failure;

    const auto readRefs = listReader<HueRef>(readRef);
    // From here on nothing can fail the resource, so readField has no result to check.
    readField(object, QLatin1String("owner"), resource.owner, readRef);
    readField(object, QLatin1String("metadata"), resource.metadata, readMetadata);
    readField(object, QLatin1String("children"), resource.children, readRefs);
    readField(object, QLatin1String("services"), resource.services, readRefs);
    readField(object, QLatin1String("on"), resource.on, readOn);
    readField(object, QLatin1String("dimming"), resource.dimming, readDimming);
    readField(object, QLatin1String("color"), resource.color, readColor);
    readField(object, QLatin1String("color_temperature"), resource.color_temperature, readTemperature);
    readField(object, QLatin1String("channels"), resource.channels, listReader<HueChannel>(readChannel));
    readField(object, QLatin1String("status"), resource.status, readText);
    readField(object, QLatin1String("active_streamer"), resource.active_streamer, readRef);
    readField(object, QLatin1String("renderer"), resource.renderer, readBool);
    readField(object, QLatin1String("gradient"), resource.gradient, readGradient);
    return resource;
}
