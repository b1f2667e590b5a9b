/*
 * Decodes the input as a resource list and, when that succeeds, puts the inventory's queries to
 * it. Numbers are checked first, since the later queries build on the same resources. Lights then
 * go through a snapshot and its JSON form, while rooms and areas are followed to their lamps and
 * entertainment services. A list that does not decode must still give an error that can be
 * described.
 */
#include "FuzzCheck.h"

#include "GeneratorCore/Hue/HueEntertainmentArea.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "GeneratorCore/Hue/LightSnapshot.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>

// A Bridge's resource list, and every question the program asks of what it decodes.
namespace {

bool finite(double v)
{
    return std::isfinite(v);
}

// Dimming, colour, channels and a channel's position are each optional, and an absent one is
// skipped. One that is present must hold no NaN or infinity.
void checkNumbers(const HueResource& r)
{
    if (r.dimming)
        FUZZ_CHECK(finite(r.dimming->brightness));
    if (r.color)
        FUZZ_CHECK(finite(r.color->xy.x) && finite(r.color->xy.y));
    if (r.channels) {
        for (const HueChannel& c : *r.channels) {
            if (c.position)
                FUZZ_CHECK(finite(c.position->x) && finite(c.position->y) && finite(c.position->z));
        }
    }
}

void checkColour(const RGB& c)
{
    for (const double v : {c.r, c.g, c.b})
        FUZZ_CHECK(finite(v) && v >= 0 && v <= 1);
}

// Compares whole resources, so a query that altered a resource on its way out fails as surely as
// one that invented it. An empty part passes.
bool isSubsetOf(const QList<HueResource>& part, const QList<HueResource>& whole)
{
    return std::all_of(part.begin(), part.end(), [&](const HueResource& r) { return whole.contains(r); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const HueReadResult<HueInventory::Decoded> decoded = HueInventory::decode(rawBytes(data, size));
    if (!decoded) {
        FUZZ_CHECK(!HueInventory::describe(decoded.error()).isEmpty());
        return 0;
    }
    const HueInventory& inventory = decoded->inventory;
    for (const HueResource& r : inventory.resources) {
        checkNumbers(r);
        (void)r.name();
    }

    const QList<HueResource> lights = inventory.lights(QLocale(QLocale::English, QLocale::UnitedStates));
    FUZZ_CHECK(isSubsetOf(lights, inventory.resources));
    FUZZ_CHECK(lights == inventory.lights(QLocale(QLocale::English, QLocale::UnitedStates))); // a stable order
    // Another locale may sort the lights differently, but it must not add or lose one.
    FUZZ_CHECK(inventory.lights(QLocale::c()).size() == lights.size());
    for (const HueResource& light : lights) {
        FUZZ_CHECK(light.type == QLatin1String("light"));
        const LightSnapshot snapshot = LightSnapshot::fromLight(light);
        checkColour(snapshot.rgb());
        // What the recovery record keeps of it, as text on disk, reads back the same.
        const QByteArray stored = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact);
        FUZZ_CHECK(LightSnapshot::fromJson(QJsonDocument::fromJson(stored).object()) == snapshot);
        (void)snapshot.restoration();
    }

    const QList<HueResource> rooms = inventory.rooms();
    const QList<HueResource> areas = inventory.areas();
    FUZZ_CHECK(isSubsetOf(rooms, inventory.resources) && isSubsetOf(areas, inventory.resources));
    for (const HueResource& area : areas) {
        (void)inventory.lightIDs(area.id);
        if (area.channels) {
            for (const HueChannel& channel : *area.channels)
                (void)inventory.lightIDs(channel);
        }
    }
    for (const HueResource& room : rooms) {
        const QSet<QString> lamps = inventory.lightIDs(room);
        const QList<HueEntertainmentArea::Member> members = inventory.entertainmentServices(room);
        // The two queries must agree: an entertainment service offered for a room has to belong to
        // a lamp that the room's own lookup also finds.
        for (const HueEntertainmentArea::Member& m : members)
            FUZZ_CHECK(lamps.contains(m.light));
        // A creation body is built only for a room with at least one member.
        if (!members.isEmpty()) {
            const QJsonObject body = HueEntertainmentArea::creationBody(room.name(), members);
            FUZZ_CHECK(!QJsonDocument(body).toJson().isEmpty());
        }
    }
    const QList<HueResource> offered = inventory.entertainmentRooms();
    FUZZ_CHECK(isSubsetOf(offered, rooms));
    // A room offered for entertainment must have a service to build an area from, so an empty
    // member list here is a broken promise.
    for (const HueResource& room : offered)
        FUZZ_CHECK(!inventory.entertainmentServices(room).isEmpty());
    return 0;
}
