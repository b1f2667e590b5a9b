// How much reading an inventory costs on top of parsing its JSON.
#include "GeneratorCore/Hue/HueInventory.h"
#include "HueBenchResources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FloorComparison.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using HueBenchResources::ref;
using HueBenchResources::uuid;

// Decoding is meant to take at most 1.3 times as long as the plain walk. decodeOverParse passes no
// goal, since its floor does less work.
constexpr double decodeGoal = 1.3;

// A Bridge reply of `count` resources in the mix a large home gives: per group of ten, a device, two
// lamps, its Entertainment service, its connectivity service, a grouped light, and either a room, a
// zone, an Entertainment area or a resource type the reader does not know. The lamps carry the extra
// keys a real Bridge sends, which the reader ignores.
QByteArray resources(int count)
{
    QJsonArray data;
    // Each pass appends seven elements, so the last one may overshoot: for 100, fifteen passes
    // make 105 and the cut at the end drops five.
    for (int group = 0; data.size() < count; ++group) {
        // The first argument of uuid keeps the kinds apart and the second the groups, so that the
        // references below can be made before the elements they point to.
        const QString device = uuid(1, group);
        const QString lampA = uuid(2, group);
        const QString lampB = uuid(3, group);
        const QString service = uuid(4, group);
        data.append(QJsonObject{
            {"id", device},
            {"id_v1", QStringLiteral("/lights/%1").arg(group)},
            {"type", "device"},
            {"metadata", QJsonObject{{"name", QStringLiteral("Device %1").arg(group)}, {"archetype", "sultan_bulb"}}},
            {"product_data", QJsonObject{{"model_id", "LCA001"},
                                         {"manufacturer_name", "Signify Netherlands B.V."},
                                         {"software_version", "1.104.2"}}},
            {"services", QJsonArray{ref(lampA, "light"), ref(lampB, "light"), ref(service, "entertainment")}}});
        for (const QString& lamp : {lampA, lampB}) {
            // The name counts the elements so far, which gives group 0 "Lamp 1" and "Lamp 2" after
            // its device. The switch state and brightness vary with the group, so that a mix-up
            // between lamps would show when the two readers' resources are compared.
            QJsonObject light{
                {"id", lamp},
                {"id_v1", QStringLiteral("/lights/%1").arg(group)},
                {"type", "light"},
                {"owner", ref(device, "device")},
                {"metadata",
                 QJsonObject{{"name", QStringLiteral("Lamp %1").arg(data.size())}, {"archetype", "sultan_bulb"}}},
                {"on", QJsonObject{{"on", group % 2 == 0}}},
                {"dimming", QJsonObject{{"brightness", 61.5 + group % 30}, {"min_dim_level", 0.2}}},
                {"dimming_delta", QJsonObject{}},
                {"color_temperature",
                 QJsonObject{{"mirek", 366},
                             {"mirek_valid", true},
                             {"mirek_schema", QJsonObject{{"mirek_minimum", 153}, {"mirek_maximum", 500}}}}},
                {"color", QJsonObject{{"xy", QJsonObject{{"x", 0.4573}, {"y", 0.41}}},
                                      {"gamut", QJsonObject{{"red", QJsonObject{{"x", 0.6915}, {"y", 0.3083}}},
                                                            {"green", QJsonObject{{"x", 0.17}, {"y", 0.7}}},
                                                            {"blue", QJsonObject{{"x", 0.1532}, {"y", 0.0475}}}}},
                                      {"gamut_type", "C"}}},
                {"dynamics", QJsonObject{{"status", "none"}, {"speed", 0}, {"speed_valid", false}}},
                {"alert", QJsonObject{{"action_values", QJsonArray{"breathe"}}}},
                {"mode", "normal"},
            };
            // Both lamps of every fifth group get a gradient, so the optional key is met present
            // as well as absent.
            if (group % 5 == 0)
                light.insert("gradient", QJsonObject{{"points_capable", 5}, {"points", QJsonArray{}}});
            data.append(light);
        }
        data.append(QJsonObject{{"id", service},
                                {"type", "entertainment"},
                                {"owner", ref(device, "device")},
                                {"renderer", true},
                                {"renderer_reference", ref(lampA, "light")},
                                {"proxy", group % 3 == 0},
                                {"max_streams", 1}});
        data.append(QJsonObject{{"id", uuid(5, group)},
                                {"type", "zigbee_connectivity"},
                                {"owner", ref(device, "device")},
                                {"status", "connected"},
                                {"mac_address", "00:17:88:01:0b:aa:bb:cc"}});
        data.append(QJsonObject{{"id", uuid(6, group)},
                                {"type", "grouped_light"},
                                {"owner", ref(device, "device")},
                                {"on", QJsonObject{{"on", true}}},
                                {"dimming", QJsonObject{{"brightness", 40.0}}}});
        // The seventh element goes round by group: room, zone, Entertainment area, then a type
        // that has no fields of its own in the walk.
        switch (group % 4) {
        case 0:
            data.append(QJsonObject{
                {"id", uuid(7, group)},
                {"type", "room"},
                {"metadata", QJsonObject{{"name", QStringLiteral("Room %1").arg(group)}, {"archetype", "living_room"}}},
                {"children", QJsonArray{ref(device, "device")}},
                {"services", QJsonArray{ref(uuid(6, group), "grouped_light")}}});
            break;
        case 1:
            data.append(QJsonObject{
                {"id", uuid(7, group)},
                {"type", "zone"},
                {"metadata", QJsonObject{{"name", QStringLiteral("Zone %1").arg(group)}, {"archetype", "tv"}}},
                {"children", QJsonArray{ref(lampA, "light"), ref(lampB, "light")}}});
            break;
        // The braces give channels a scope of its own; without them the jump to default would
        // cross its initialization, which C++ rejects.
        case 2: {
            QJsonArray channels;
            for (int channel = 0; channel < 3; ++channel) {
                // Three channels in a row, with x at -1, 0 and 1, all served by the group's one
                // Entertainment service.
                channels.append(QJsonObject{
                    {"channel_id", channel},
                    {"position", QJsonObject{{"x", -1.0 + channel}, {"y", 0.5}, {"z", 0.0}}},
                    {"members",
                     QJsonArray{QJsonObject{{"service", ref(service, "entertainment")}, {"index", channel}}}}});
            }
            data.append(QJsonObject{{"id", uuid(7, group)},
                                    {"type", "entertainment_configuration"},
                                    {"metadata", QJsonObject{{"name", QStringLiteral("Area %1").arg(group)}}},
                                    {"configuration_type", "screen"},
                                    {"status", "inactive"},
                                    {"channels", channels}});
            break;
        }
        default:
            data.append(QJsonObject{{"id", uuid(7, group)},
                                    {"type", "behavior_instance"},
                                    {"enabled", true},
                                    {"configuration", QJsonObject{{"when", QJsonObject{}}}}});
            break;
        }
    }
    // Trims to exactly count, the number decodeResources expects back. The last group may lose
    // elements that its device still refers to: at 100, group 14 keeps only the device and its
    // first lamp. The walk copies references without following them, so this does no harm there.
    while (data.size() > count)
        data.removeLast();
    // Compact output has no indentation, so the parsers spend no time on white space.
    return QJsonDocument(QJsonObject{{"errors", QJsonArray{}}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Made once per size and kept for the program's run, since building the larger ones takes a while.
const QByteArray& reply(int count)
{
    // A std::map keeps its elements in place when others are added, so a reference returned
    // earlier stays valid while further sizes are made.
    static std::map<int, QByteArray> replies;
    auto found = replies.find(count);
    if (found == replies.end())
        found = replies.emplace(count, resources(count)).first;
    return found->second;
}

// The floor: the JSON parsed, then each object's keys walked once into the same resources, with only
// the type tests that tell which fields are there. It assumes every resource is well formed, which the
// replies here are, so it has none of the decoder's tolerance; its resources are checked equal to the
// decoder's.
namespace Walk {

// Inside Walk this name hides HueBenchResources::ref, which the replies above are built with. A
// value that is no object, or one without these keys, gives empty strings instead of an error.
HueRef ref(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    return HueRef{object.value(QLatin1String("rid")).toString(), object.value(QLatin1String("rtype")).toString()};
}

// A value that is not an array yields an empty list.
QList<HueRef> refs(const QJsonValue& value)
{
    QList<HueRef> list;
    for (const QJsonValue& item : value.toArray())
        list.append(ref(item));
    return list;
}

std::optional<qint64> integer(const QJsonValue& value)
{
    // A missing key gives an undefined value and thus nullopt, which keeps it apart from a real 0.
    // JSON numbers all count as doubles here, and toInteger returns 0 for one with a fraction: 366
    // stays 366, but 1.5 becomes 0.
    return value.isDouble() ? std::optional<qint64>(value.toInteger()) : std::nullopt;
}

HueChannel channel(const QJsonObject& object)
{
    HueChannel channel;
    // Goes over the keys that are there instead of looking up each known name, so an absent
    // position leaves the field as HueChannel sets it up.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("channel_id")) {
            channel.channel_id = it.value().toInteger();
        } else if (key == QLatin1String("members")) {
            for (const QJsonValue& member : it.value().toArray()) {
                const QJsonObject m = member.toObject();
                channel.members.append(
                    {ref(m.value(QLatin1String("service"))), integer(m.value(QLatin1String("index")))});
            }
        } else if (key == QLatin1String("position")) {
            const QJsonObject p = it.value().toObject();
            // A missing coordinate would read as 0.
            channel.position =
                HuePosition{p.value(QLatin1String("x")).toDouble(), p.value(QLatin1String("y")).toDouble(),
                            p.value(QLatin1String("z")).toDouble()};
        }
    }
    return channel;
}

// Absent without a text "id" and "type", the one check the decoder must make of every element.
std::optional<HueResource> resource(const QJsonObject& object)
{
    HueResource r;
    // Noted while walking and tested after the loop, since other keys can come before these two:
    // "color", for one, sorts before "id" in a QJsonObject.
    bool named = false;
    bool typed = false;
    // Keys that match none of the branches, such as "dynamics" or "product_data", cost their
    // comparisons and are dropped. A branch added here needs its counterpart in the decoder's
    // resources, as the two lists are compared whole.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("id")) {
            named = value.isString();
            r.id = value.toString();
        } else if (key == QLatin1String("type")) {
            typed = value.isString();
            r.type = value.toString();
        } else if (key == QLatin1String("owner")) {
            r.owner = ref(value);
        } else if (key == QLatin1String("metadata")) {
            const QJsonObject m = value.toObject();
            const QJsonValue name = m.value(QLatin1String("name"));
            const QJsonValue archetype = m.value(QLatin1String("archetype"));
            // Name and archetype are each kept only if they are text, so a missing one differs
            // from an empty one. The generated areas, for example, have a name but no archetype.
            r.metadata = HueMetadata{name.isString() ? std::optional(name.toString()) : std::nullopt,
                                     archetype.isString() ? std::optional(archetype.toString()) : std::nullopt};
        } else if (key == QLatin1String("children")) {
            r.children = refs(value);
        } else if (key == QLatin1String("services")) {
            r.services = refs(value);
        } else if (key == QLatin1String("on")) {
            // The outer "on" is an object and the inner one the switch itself, hence the second
            // lookup by the same name.
            r.on = HueOn{value.toObject().value(QLatin1String("on")).toBool()};
        } else if (key == QLatin1String("dimming")) {
            r.dimming = HueDimming{value.toObject().value(QLatin1String("brightness")).toDouble()};
        } else if (key == QLatin1String("color")) {
            const QJsonObject xy = value.toObject().value(QLatin1String("xy")).toObject();
            // Only the xy point is taken; the gamut next to it in the replies is passed over.
            r.color = HueColor{{xy.value(QLatin1String("x")).toDouble(), xy.value(QLatin1String("y")).toDouble()}};
        } else if (key == QLatin1String("color_temperature")) {
            const QJsonObject t = value.toObject();
            const QJsonValue valid = t.value(QLatin1String("mirek_valid"));
            // The two are read apart from each other: a mirek that is null becomes nullopt, while
            // mirek_valid keeps its own value.
            r.color_temperature = HueTemperature{integer(t.value(QLatin1String("mirek"))),
                                                 valid.isBool() ? std::optional(valid.toBool()) : std::nullopt};
        } else if (key == QLatin1String("channels")) {
            QList<HueChannel> channels;
            for (const QJsonValue& item : value.toArray())
                channels.append(channel(item.toObject()));
            // Set even when the array is empty, so that a resource with no channels in its list
            // differs from one without the key.
            r.channels = channels;
        } else if (key == QLatin1String("status")) {
            r.status = value.toString();
        } else if (key == QLatin1String("active_streamer")) {
            r.active_streamer = ref(value);
        } else if (key == QLatin1String("renderer")) {
            r.renderer = value.toBool();
        } else if (key == QLatin1String("gradient")) {
            // Only the number of points the lamp can show is kept, not the points themselves.
            r.gradient = HueGradient{integer(value.toObject().value(QLatin1String("points_capable")))};
        }
    }
    if (!named || !typed)
        return std::nullopt;
    return r;
}

// Kept out of line so that the floor is a real call. Bytes that do not parse give a null document
// and so an empty list; no error is reported from here.
[[gnu::noinline]] QList<HueResource> resources(const QByteArray& bytes)
{
    const QJsonArray data = QJsonDocument::fromJson(bytes).object().value(QLatin1String("data")).toArray();
    QList<HueResource> list;
    // Room for every element up front, so the list does not have to grow while it is timed.
    list.reserve(data.size());
    for (const QJsonValue& item : data) {
        // An element without a text id and type is left out and the order of the others is kept,
        // which the comparison with the decoder's list relies on.
        if (std::optional<HueResource> read = resource(item.toObject()))
            list.append(std::move(*read));
    }
    return list;
}

} // namespace Walk

// Decoding against the floor of parsing the same bytes and walking each object once into resources;
// with the old floor, the parse alone, beside it.
void compareWithWalk(benchmark::State& state, const QByteArray& bytes, qsizetype expectedElements)
{
    // Both readers run once outside the timing, so a difference between them stops the benchmark
    // before any figure is taken.
    const auto decoded = HueInventory::decode(bytes);
    // Every element read or skipped with its reason; the generated replies have none to skip.
    if (!decoded.ok() || decoded->inventory.resources.size() + decoded->skipped.size() != expectedElements) {
        state.SkipWithError("the reply does not decode whole");
        return;
    }
    const QList<HueResource> walked = Walk::resources(bytes);
    if (decoded->inventory.resources != walked) {
        // Finds the first place where the lists part. If one is merely shorter, i stops at its
        // length, and the message says "end" when it is the walk that ran out.
        qsizetype i = 0;
        while (i < walked.size() && i < decoded->inventory.resources.size() &&
               walked[i] == decoded->inventory.resources[i])
            ++i;
        const std::string at = "the floor's resources differ from the decoder's, from " + std::to_string(i) + " (" +
                               (i < walked.size() ? walked[i].id.toStdString() : "end") + ")";
        state.SkipWithError(at.c_str());
        return;
    }
    // Each result is a temporary that is destroyed within the call, so both times include freeing
    // the resources as well as building them.
    const auto decode = [&] { benchmark::DoNotOptimize(HueInventory::decode(bytes)); };
    const auto walk = [&] { benchmark::DoNotOptimize(Walk::resources(bytes)); };
    FloorComparison::compare(state, "JSON parse, then each object's keys walked once into the same resources", decode,
                             walk, decodeGoal);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The old floor: what the decoder costs over the JSON parse alone, which skips the extraction.
void decodeOverParse(benchmark::State& state)
{
    const QByteArray& bytes = reply(static_cast<int>(state.range(0)));
    const auto decode = [&] { benchmark::DoNotOptimize(HueInventory::decode(bytes)); };
    const auto parse = [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes)); };
    // With no goal given, compare falls back to noGoal and the table shows "-" in that column.
    FloorComparison::compare(state, "JSON parse alone (skips the extraction; says what reading the values adds)",
                             decode, parse);
}
BENCHMARK(decodeOverParse)->Name("HueInventory/decodeOverParse")->ArgName("resources")->Arg(1000);

void decodeResources(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // The reply is made or fetched before compareWithWalk starts, so generating it is not part of
    // the time.
    compareWithWalk(state, reply(count), count);
}
BENCHMARK(decodeResources)->Name("HueInventory/decode")->ArgName("resources")->Arg(100)->Arg(1000)->Arg(10000);

// The resource list of a real Bridge that the tests serve.
void decodeBridgeFixture(benchmark::State& state)
{
    // The macro has to expand to a string literal, since it is joined with the file name at
    // compile time.
    QFile file(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the fixture cannot be read");
        return;
    }
    const QByteArray bytes = file.readAll();
    // The expected number comes from a parse of its own, as the fixture's size is not fixed here.
    // Elements that the decoder skips count towards it too, but the walk must then leave out the
    // same ones.
    const auto data = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("data")).toArray();
    compareWithWalk(state, bytes, data.size());
}
BENCHMARK(decodeBridgeFixture)->Name("HueInventory/decodeBridgeFixture");

} // namespace
