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

// A Bridge reply of `count` resources in the mix a large home gives: per group of ten, a device, two
// lamps, its Entertainment service, its connectivity service, a grouped light, and either a room, a
// zone, an Entertainment area or a resource type the reader does not know. The lamps carry the extra
// keys a real Bridge sends, which the reader ignores.
QByteArray resources(int count)
{
    // Each pass of the loop appends seven resources that refer to one another by id. The count is
    // tested only between passes, so the array can overshoot: for 100, fourteen passes give 98 and
    // a fifteenth gives 105, and the last five are taken off at the end.
    QJsonArray data;
    for (int group = 0; data.size() < count; ++group) {
        // The first argument keeps the ids of different kinds apart within a group: uuid(1, 3)
        // starts with 00000001 and uuid(2, 3) with 00000002, while both end in 3. A kind must keep
        // its number wherever it is referred to, or the references point at nothing.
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
        // The lamp's name takes the array's size before the lamp is added, so names differ within
        // a group: group 0 has Lamp 1 and Lamp 2 after its device, group 1 has Lamp 8 and Lamp 9.
        for (const QString& lamp : {lampA, lampB}) {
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
            // Both lamps of every fifth group, 0, 5, 10 and so on, also carry a gradient, so the
            // optional key is present in some lamps and absent in others.
            if (group % 5 == 0)
                light.insert("gradient", QJsonObject{{"points_capable", 5}, {"points", QJsonArray{}}});
            data.append(light);
        }
        // The service names the first lamp as its renderer. The second lamp belongs to the same
        // device but no Entertainment service refers to it.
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
        // The owner here is the device. In groups that make a room, the room lists this same id
        // among its services, so both places must use kind 6.
        data.append(QJsonObject{{"id", uuid(6, group)},
                                {"type", "grouped_light"},
                                {"owner", ref(device, "device")},
                                {"on", QJsonObject{{"on", true}}},
                                {"dimming", QJsonObject{{"brightness", 40.0}}}});
        // The seventh resource rotates with the group number, so four groups in a row give one of
        // each kind. All four share id kind 7, which stays unique because a group makes just one
        // of them.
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
            // A zone refers to the lamps themselves, where a room refers to their device, so the
            // reader meets both kinds of child reference.
            data.append(QJsonObject{
                {"id", uuid(7, group)},
                {"type", "zone"},
                {"metadata", QJsonObject{{"name", QStringLiteral("Zone %1").arg(group)}, {"archetype", "tv"}}},
                {"children", QJsonArray{ref(lampA, "light"), ref(lampB, "light")}}});
            break;
        case 2: {
            // Three channels at x = -1, 0 and 1 share the group's one service and differ in the
            // member index.
            QJsonArray channels;
            for (int channel = 0; channel < 3; ++channel) {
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
    // Cuts the overshoot, so that the reply holds exactly the count that decodeResources expects.
    // The cut can fall inside a group: at 100 the last group keeps only its device and first lamp,
    // and the device still refers to a lamp and a service that are not in the list.
    while (data.size() > count)
        data.removeLast();
    return QJsonDocument(QJsonObject{{"errors", QJsonArray{}}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Made once per size and kept for the program's run, since building the larger ones takes a while.
const QByteArray& reply(int count)
{
    // Google Benchmark may enter a benchmark function several times while it settles the number of
    // iterations, so the reply must outlive one call. Adding another size to a std::map does not
    // move the existing entries, so references already handed out stay valid.
    static std::map<int, QByteArray> replies;
    auto found = replies.find(count);
    if (found == replies.end())
        found = replies.emplace(count, resources(count)).first;
    return found->second;
}

// Decoding against the floor of parsing the same bytes into a QJsonDocument and nothing more.
void compareWithParse(benchmark::State& state, const QByteArray& bytes, qsizetype expectedElements)
{
    // One decode before the timing, to prove that the measured work is the whole work. A reply
    // that failed early or lost elements would give a flattering ratio.
    const auto decoded = HueInventory::decode(bytes);
    // Every element read or skipped with its reason; the generated replies have none to skip.
    if (!decoded.ok() || decoded->inventory.resources.size() + decoded->skipped.size() != expectedElements) {
        state.SkipWithError("the reply does not decode whole");
        return;
    }
    // Both closures hold the bytes by reference, so the caller's array must live until compare
    // returns. The result goes through DoNotOptimize so that the compiler cannot drop the call.
    const auto decode = [&] { benchmark::DoNotOptimize(HueInventory::decode(bytes)); };
    const auto parse = [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes)); };
    // No goal is given, so the ratio is reported without being judged and the table shows "-" for
    // it.
    FloorComparison::compare(state, decode, parse);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void decodeResources(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // The same number sizes the reply and serves as the expected element count, which holds
    // because the generator trims to it exactly.
    compareWithParse(state, reply(count), count);
}
BENCHMARK(decodeResources)->Name("HueInventory/decode")->ArgName("resources")->Arg(100)->Arg(1000)->Arg(10000);

// The resource list of a real Bridge that the tests serve.
void decodeBridgeFixture(benchmark::State& state)
{
    // The macro must expand to a string literal, since the path is joined to it at compile time.
    QFile file(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the fixture cannot be read");
        return;
    }
    const QByteArray bytes = file.readAll();
    // The expected count is taken from the file through Qt's own parser, so the fixture can gain
    // or lose resources without a change here.
    const auto data = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("data")).toArray();
    compareWithParse(state, bytes, data.size());
}
BENCHMARK(decodeBridgeFixture)->Name("HueInventory/decodeBridgeFixture");

} // namespace
