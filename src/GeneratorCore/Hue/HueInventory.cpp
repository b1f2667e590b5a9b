#include "GeneratorCore/Hue/HueInventory.h"

#include "GeneratorCore/ShownText.h"

#include <QHash>

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using Kind = HueReadFailure::Kind;

HueReadFailure failureAt(Kind kind, QStringList path)
{
    return HueReadFailure{kind, std::move(path), {}, {}};
}

// The wrong kind of value, or null, where an object or list must stand.
HueReadFailure mismatchAt(const QJsonValue& value, QStringList path)
{
    return failureAt(value.isNull() ? Kind::null : Kind::unexpectedType, std::move(path));
}

QString indexKey(qsizetype index)
{
    return QStringLiteral("Index ") + QString::number(index);
}

// Qt's reader refuses a bare scalar at the top level, which is JSON all the same; such a reply has
// the wrong kind, not corrupt bytes. Only called once parsing has already failed.
HueReadFailure topLevelFailure(const QByteArray& reply)
{
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + reply + ']');
    if (wrapped.isArray() && wrapped.array().size() == 1)
        return mismatchAt(wrapped.array().at(0), {});
    return failureAt(Kind::corruptData, {});
}

// Names an element that could not be read: "?" for both parts unless the element is an object whose
// "id" and "type" are each absent, null or a text.
QString kindOf(const QJsonValue& element)
{
    const QString unknown = QStringLiteral("?");
    if (!element.isObject())
        return unknown + QLatin1Char(' ') + unknown;
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue type = object.value(QLatin1String("type"));
    const auto usable = [](const QJsonValue& value) {
        return value.isUndefined() || value.isNull() || value.isString();
    };
    if (!usable(id) || !usable(type))
        return unknown + QLatin1Char(' ') + unknown;
    // The id and the type are the Bridge's texts, on their way to the log.
    const auto part = [&](const QJsonValue& value) {
        return value.isString() ? ShownText::blanked(value.toString()) : unknown;
    };
    return part(type) + QLatin1Char(' ') + part(id);
}

// The Bridge's own errors; each element must be an object whose "description" is absent, null or a text.
HueReadResult<QStringList> readErrors(const QJsonValue& value)
{
    QStringList errors;
    if (value.isUndefined() || value.isNull())
        return errors;
    if (!value.isArray())
        return failureAt(Kind::unexpectedType, {QStringLiteral("errors")});
    const QJsonArray array = value.toArray();
    errors.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue problem = array.at(index);
        if (!problem.isObject())
            return mismatchAt(problem, {QStringLiteral("errors"), indexKey(index)});
        const QJsonValue description = problem.toObject().value(QLatin1String("description"));
        if (description.isUndefined() || description.isNull())
            errors.append(QStringLiteral("Unknown Hue error"));
        else if (description.isString())
            errors.append(description.toString());
        else
            return failureAt(Kind::unexpectedType,
                             {QStringLiteral("errors"), indexKey(index), QStringLiteral("description")});
    }
    return errors;
}

// Display names under a normalized form, compared by whole code points (UTF-16 order differs from
// code-point order once characters outside the Basic Multilingual Plane meet U+E000...U+FFFF).
char32_t codePointAt(QStringView text, qsizetype& index)
{
    const QChar unit = text[index++];
    if (unit.isHighSurrogate() && index < text.size() && text[index].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[index++]);
    return unit.unicode();
}

bool codePointLess(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t left = codePointAt(a, i);
        const char32_t right = codePointAt(b, j);
        if (left != right)
            return left < right;
    }
    return i == a.size() && j < b.size();
}

// Stable sort of the resources that pass `keep`, by a key computed once per resource.
template <typename Keep, typename Key, typename Less>
QList<HueResource> sortedBy(const QList<HueResource>& resources, Keep keep, Key key, Less less)
{
    std::vector<qsizetype> picked;
    for (qsizetype index = 0; index < resources.size(); ++index) {
        if (keep(resources[index]))
            picked.push_back(index);
    }
    std::vector<QString> keys(static_cast<size_t>(resources.size()));
    for (qsizetype index : picked)
        keys[static_cast<size_t>(index)] = key(resources[index]);
    std::stable_sort(picked.begin(), picked.end(), [&](qsizetype a, qsizetype b) {
        return less(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
    });
    QList<HueResource> sorted;
    sorted.reserve(static_cast<qsizetype>(picked.size()));
    for (qsizetype index : picked)
        sorted.append(resources[index]);
    return sorted;
}

QList<HueResource> sortedByCodePoints(const QList<HueResource>& resources, bool (*keep)(const HueResource&))
{
    return sortedBy(
        resources, keep,
        [](const HueResource& resource) { return resource.name().normalized(QString::NormalizationForm_C); },
        [](const QString& a, const QString& b) { return codePointLess(a, b); });
}

bool isLight(const HueResource& resource)
{
    return resource.type == QLatin1String("light");
}

bool isRoomOrZone(const HueResource& resource)
{
    return resource.type == QLatin1String("room") || resource.type == QLatin1String("zone");
}

bool isArea(const HueResource& resource)
{
    return resource.type == QLatin1String("entertainment_configuration");
}

bool isRenderingService(const HueResource& resource)
{
    return resource.type == QLatin1String("entertainment") && resource.renderer == true;
}

// What the channel queries look up, gathered in one pass over the list: the first resource of each
// id, and the lamps of each device.
struct LampIndex {
    explicit LampIndex(const QList<HueResource>& resources)
    {
        for (const HueResource& resource : resources) {
            if (!firstByID.contains(resource.id))
                firstByID.insert(resource.id, &resource);
            if (isLight(resource) && resource.owner)
                lampsByOwner[resource.owner->rid].append(resource.id);
        }
    }

    QHash<QString, const HueResource*> firstByID;
    QHash<QString, QStringList> lampsByOwner;
};

// The lamps that the services of one channel render: a member naming a lamp is that lamp, any other
// member stands for every lamp of its device.
QSet<QString> channelLights(const LampIndex& index, const HueChannel& channel)
{
    QSet<QString> ids;
    for (const HueChannelMember& member : channel.members) {
        const QString& rid = member.service.rid;
        const HueResource* found = index.firstByID.value(rid);
        if (found && isLight(*found)) {
            ids.insert(rid);
            continue;
        }
        const QString device = found && found->owner ? found->owner->rid : rid;
        for (const QString& lamp : index.lampsByOwner.value(device))
            ids.insert(lamp);
    }
    return ids;
}

// The first rendering Entertainment service of each device, in list order.
QHash<QString, const HueResource*> renderingServices(const QList<HueResource>& resources)
{
    QHash<QString, const HueResource*> services;
    for (const HueResource& resource : resources) {
        if (isRenderingService(resource) && resource.owner && !services.contains(resource.owner->rid))
            services.insert(resource.owner->rid, &resource);
    }
    return services;
}

// The first resource that passes `keep` with this id, in the code-point order of names that
// sortedByCodePoints() gives (equal names in list order), without sorting.
const HueResource* firstNamed(const QList<HueResource>& resources, bool (*keep)(const HueResource&), const QString& id)
{
    const HueResource* first = nullptr;
    for (const HueResource& resource : resources) {
        if (keep(resource) && resource.id == id &&
            (!first || codePointLess(resource.name().normalized(QString::NormalizationForm_C),
                                     first->name().normalized(QString::NormalizationForm_C))))
            first = &resource;
    }
    return first;
}

QCollator lampCollator(const QLocale& locale, Qt::CaseSensitivity sensitivity)
{
    // The C locale compares code units and ignores numeric mode, so Lamp 10 would come before Lamp 2.
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(sensitivity);
    return collator;
}

} // namespace

HueReadResult<HueInventory::Decoded> HueInventory::decode(const QByteArray& reply)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return topLevelFailure(reply);
    if (!document.isObject())
        return failureAt(Kind::unexpectedType, {});
    const QJsonObject envelope = document.object();

    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (data.isUndefined())
        return HueReadFailure{Kind::missingKey, {}, QStringLiteral("data"), {}};
    if (!data.isArray())
        return mismatchAt(data, {QStringLiteral("data")});

    auto errors = readErrors(envelope.value(QLatin1String("errors")));
    if (!errors)
        return errors.error();

    Decoded decoded;
    decoded.errors = std::move(errors).value();
    const QJsonArray elements = data.toArray();
    decoded.inventory.resources.reserve(elements.size());
    for (qsizetype index = 0; index < elements.size(); ++index) {
        const QJsonValue element = elements.at(index);
        auto resource = HueResource::fromJson(element);
        if (resource) {
            decoded.inventory.resources.append(std::move(resource).value());
            continue;
        }
        const HueReadFailure failure = resource.error().under({QStringLiteral("data"), indexKey(index)});
        decoded.skipped.append(kindOf(element) + QStringLiteral(": ") + describe(failure));
    }
    return decoded;
}

QString HueInventory::describe(const HueReadFailure& failure)
{
    const QString path = failure.path.join(QLatin1Char('.'));
    switch (failure.kind) {
    case Kind::unexpectedType:
        return QStringLiteral("unexpected type at ") + path;
    case Kind::null:
        return QStringLiteral("null at ") + path;
    case Kind::missingKey:
        return QStringLiteral("missing ") + path + QLatin1Char('.') + failure.key;
    case Kind::corruptData:
        return QStringLiteral("corrupt data at ") + path;
    case Kind::other:
        break;
    }
    return failure.message;
}

QList<HueResource> HueInventory::lights(const QLocale& locale) const
{
    const QCollator loose = lampCollator(locale, Qt::CaseInsensitive);
    const QCollator strict = lampCollator(locale, Qt::CaseSensitive);
    return sortedBy(
        resources, isLight, [](const HueResource& resource) { return resource.name(); },
        [&](const QString& a, const QString& b) {
            const int order = loose.compare(a, b);
            return order != 0 ? order < 0 : strict.compare(a, b) < 0;
        });
}

QList<HueResource> HueInventory::rooms() const
{
    return sortedByCodePoints(resources, isRoomOrZone);
}

QList<HueResource> HueInventory::areas() const
{
    return sortedByCodePoints(resources, isArea);
}

QSet<QString> HueInventory::lightIDs(const HueChannel& channel) const
{
    // Set membership does not depend on the lamps' order, so the lamps need no sorting here.
    return channelLights(LampIndex(resources), channel);
}

QSet<QString> HueInventory::lightIDs(const QString& areaID) const
{
    const HueResource* area = firstNamed(resources, isArea, areaID);
    QSet<QString> ids;
    if (!area || !area->channels)
        return ids;
    const LampIndex index(resources);
    for (const HueChannel& channel : *area->channels)
        ids.unite(channelLights(index, channel));
    return ids;
}

std::optional<HueResource> HueInventory::area(const QString& id) const
{
    const HueResource* found = firstNamed(resources, isArea, id);
    return found ? std::optional<HueResource>(*found) : std::nullopt;
}

std::optional<HueResource> HueInventory::room(const QString& id) const
{
    const HueResource* found = firstNamed(resources, isRoomOrZone, id);
    return found ? std::optional<HueResource>(*found) : std::nullopt;
}

QSet<QString> HueInventory::channelGroup(const HueResource& area, const QString& lightID) const
{
    QList<QSet<QString>> channels;
    if (area.channels) {
        const LampIndex index(resources);
        for (const HueChannel& channel : *area.channels)
            channels.append(channelLights(index, channel));
    }
    // Grows the group until no channel holds some of its lamps without all of them.
    QSet<QString> group{lightID};
    for (bool grew = true; grew;) {
        grew = false;
        for (const QSet<QString>& channel : std::as_const(channels)) {
            if (channel.intersects(group) && !group.contains(channel)) {
                group.unite(channel);
                grew = true;
            }
        }
    }
    return group;
}

QSet<QString> HueInventory::lightIDs(const HueResource& roomOrZone) const
{
    QSet<QString> children;
    if (roomOrZone.children) {
        for (const HueRef& child : *roomOrZone.children)
            children.insert(child.rid);
    }
    QSet<QString> ids;
    for (const HueResource& resource : resources) {
        if (!isLight(resource))
            continue;
        const QString owner = resource.owner ? resource.owner->rid : QString();
        if (children.contains(resource.id) || children.contains(owner))
            ids.insert(resource.id);
    }
    return ids;
}

QList<HueEntertainmentArea::Member> HueInventory::entertainmentServices(const HueResource& roomOrZone,
                                                                        const QLocale& locale) const
{
    const QSet<QString> lampIDs = lightIDs(roomOrZone);
    const QHash<QString, const HueResource*> services = renderingServices(resources);
    QList<HueEntertainmentArea::Member> members;
    for (const HueResource& lamp : lights(locale)) {
        if (!lampIDs.contains(lamp.id) || !lamp.owner)
            continue;
        if (const HueResource* service = services.value(lamp.owner->rid))
            members.append({service->id, lamp.id, lamp.gradient.has_value()});
    }
    return members;
}

QList<HueResource> HueInventory::entertainmentRooms() const
{
    // A room offers a member when one of its children is a lamp, or the device of a lamp, whose id
    // belongs to a lamp with a rendering service on its device (lamps may share ids).
    const QHash<QString, const HueResource*> services = renderingServices(resources);
    QSet<QString> offeringIDs;
    for (const HueResource& resource : resources) {
        if (isLight(resource) && resource.owner && services.contains(resource.owner->rid))
            offeringIDs.insert(resource.id);
    }
    // A room's child names a lamp by its owner too; a lamp without one matches an empty child.
    QSet<QString> offeringOwners;
    for (const HueResource& resource : resources) {
        if (isLight(resource) && offeringIDs.contains(resource.id))
            offeringOwners.insert(resource.owner ? resource.owner->rid : QString());
    }
    QList<HueResource> offering;
    for (const HueResource& room : rooms()) {
        if (!room.children)
            continue;
        const bool offers = std::any_of(room.children->cbegin(), room.children->cend(), [&](const HueRef& child) {
            return offeringIDs.contains(child.rid) || offeringOwners.contains(child.rid);
        });
        if (offers)
            offering.append(room);
    }
    return offering;
}
