// The inventory's queries on a resource list near the reply cap: 2,000 rooms of one device each.
#include "GeneratorCore/Hue/HueInventory.h"
#include "HueBenchResources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

using HueBenchResources::ref;
using HueBenchResources::uuid;

// Per room: a device with one lamp and its rendering Entertainment service, and the room naming the
// device. One Entertainment area has a channel for every service.
HueInventory rooms(int count)
{
    // Kinds 1 to 5 keep the id families apart: uuid(1, 0) and uuid(2, 0) differ in their first
    // group alone, so a device and its lamp may share an index.
    QJsonArray data;
    QJsonArray channels;
    for (int room = 0; room < count; ++room) {
        const QString device = uuid(1, room);
        const QString lamp = uuid(2, room);
        const QString service = uuid(3, room);
        data.append(QJsonObject{{"id", device},
                                {"type", "device"},
                                {"metadata", QJsonObject{{"name", QStringLiteral("Device %1").arg(room)}}},
                                {"services", QJsonArray{ref(lamp, "light"), ref(service, "entertainment")}}});
        // Ids count up while the names of lamps and rooms count down: with a count of 2000, index
        // 0 is "Lamp 2000" and "Room 2000". A sort by name therefore never gets a list that is
        // already in order.
        data.append(QJsonObject{{"id", lamp},
                                {"type", "light"},
                                {"owner", ref(device, "device")},
                                {"metadata", QJsonObject{{"name", QStringLiteral("Lamp %1").arg(count - room)}}},
                                {"on", QJsonObject{{"on", true}}}});
        // The service reaches its lamp by two paths, the renderer reference here and the services
        // of the device that owns both.
        data.append(QJsonObject{{"id", service},
                                {"type", "entertainment"},
                                {"owner", ref(device, "device")},
                                {"renderer", true},
                                {"renderer_reference", ref(lamp, "light")}});
        data.append(QJsonObject{{"id", uuid(4, room)},
                                {"type", "room"},
                                {"metadata", QJsonObject{{"name", QStringLiteral("Room %1").arg(count - room)}}},
                                {"children", QJsonArray{ref(device, "device")}}});
        channels.append(QJsonObject{
            {"channel_id", room},
            {"position", QJsonObject{{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
            {"members", QJsonArray{QJsonObject{{"service", ref(service, "entertainment")}, {"index", 0}}}}});
    }
    // The area's id does not depend on the count, so the callers can ask for uuid(5, 0) in a list
    // of either size.
    data.append(QJsonObject{{"id", uuid(5, 0)},
                            {"type", "entertainment_configuration"},
                            {"metadata", QJsonObject{{"name", "Everything"}}},
                            {"channels", channels}});
    const QByteArray reply =
        QJsonDocument(QJsonObject{{"errors", QJsonArray{}}, {"data", data}}).toJson(QJsonDocument::Compact);
    return HueInventory::decode(reply)->inventory;
}

// Builds the list for a count once and keeps it for later calls, so the benchmarks share it and
// their timed loops never pay for JSON. A std::map does not move its entries when it grows, so a
// caller may hold the references for two counts at once, as ratios does. The map has no lock,
// which suits benchmarks that ask for no threads.
const HueInventory& inventory(int count)
{
    static std::map<int, HueInventory> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, rooms(count)).first;
    return found->second;
}

// Each room brings one service and one lamp, so both queries must give exactly `count` entries. On
// false the caller has to return before its timing loop, as the benchmark is already marked as
// skipped.
bool checked(benchmark::State& state, const HueInventory& list, int count)
{
    if (list.entertainmentRooms().size() != count || list.lightIDs(uuid(5, 0)).size() != count) {
        state.SkipWithError("the benchmark's list does not read as meant");
        return false;
    }
    return true;
}

// The floor: one sort of the rooms by name.
void sortRooms(benchmark::State& state)
{
    const HueInventory& list = inventory(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(list.rooms());
}
BENCHMARK(sortRooms)->Name("HueInventory/rooms")->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The list is fetched and checked before the loop, so the time covers the query alone.
void entertainmentRooms(benchmark::State& state)
{
    const int count = int(state.range(0));
    const HueInventory& list = inventory(count);
    if (!checked(state, list, count))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.entertainmentRooms());
}
BENCHMARK(entertainmentRooms)
    ->Name("HueInventory/entertainmentRooms")
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

void areaLights(benchmark::State& state)
{
    const int count = int(state.range(0));
    const HueInventory& list = inventory(count);
    if (!checked(state, list, count))
        return;
    // Made outside the loop, so that formatting the id is not timed with the query.
    const QString area = uuid(5, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.lightIDs(area));
}
BENCHMARK(areaLights)->Name("HueInventory/lightIDsOfAnArea")->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Each query against the floor on the same list, and how each grows from 1,000 to 2,000 rooms (about 2
// for n log n, 4 for a square): the counters are the figures to judge, not the times.
template <typename Query> double seconds(const Query& query, int repeats)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i)
        benchmark::DoNotOptimize(query());
    // The mean of one call in seconds: three calls that take 6 ms together give 0.002. Callers may
    // thus use different repeat counts and still compare the results.
    return std::chrono::duration<double>(Clock::now() - start).count() / repeats;
}

void ratios(benchmark::State& state)
{
    // Both lists are fetched before the loop, since the first call for a count builds it.
    const HueInventory& small = inventory(1000);
    const HueInventory& large = inventory(2000);
    const QString area = uuid(5, 0);
    double floor = 0, rooms1000 = 0, rooms2000 = 0, lights1000 = 0, lights2000 = 0;
    for (auto _ : state) {
        // The sums grow by one mean per pass, the same number of times for each query, so their
        // ratios need no further averaging.
        floor += seconds([&] { return large.rooms(); }, 3);
        rooms1000 += seconds([&] { return small.entertainmentRooms(); }, 1);
        rooms2000 += seconds([&] { return large.entertainmentRooms(); }, 1);
        lights1000 += seconds([&] { return small.lightIDs(area); }, 1);
        lights2000 += seconds([&] { return large.lightIDs(area); }, 1);
    }
    state.counters["entertainmentRooms/rooms"] = rooms2000 / floor;
    state.counters["lightIDs/rooms"] = lights2000 / floor;
    // Sums of 14 ms for 1,000 rooms and 30 ms for 2,000 give about 2.1, the growth of n log n; 56
    // ms would give 4.
    state.counters["entertainmentRooms 2000/1000"] = rooms2000 / rooms1000;
    state.counters["lightIDs 2000/1000"] = lights2000 / lights1000;
}
// The fixed count stops the library from choosing its own number of passes: each query is sampled
// three times and the floor nine.
BENCHMARK(ratios)->Name("HueInventory/queriesOverTheFloor")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
