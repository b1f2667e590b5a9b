#pragma once

#include "GeneratorCore/Hue/HueEntertainmentArea.h"
#include "GeneratorCore/Hue/HueReadResult.h"
#include "GeneratorCore/Hue/HueResource.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A Bridge's resource list and the questions the program asks of it. Nothing is cached: every query
// reads `resources` again.
struct HueInventory {
    struct Decoded;

    QList<HueResource> resources; // in reply order; resources that share an id all stay

    HueInventory() = default;
    explicit HueInventory(QList<HueResource> resources) : resources(std::move(resources)) {}

    friend bool operator==(const HueInventory&, const HueInventory&) = default;

    // Reads a reply to the request for all resources (or one). Only a reply whose outer shape is wrong
    // fails; an unreadable element of "data" becomes a skipped text and the rest is read.
    static HueReadResult<Decoded> decode(const QByteArray& reply);

    // The short text of a reading failure, as in "missing data.Index 3.id".
    static QString describe(const HueReadFailure& failure);

    // Lamps ordered as a file browser orders names in the given locale: case-insensitive, digits by
    // value, names that differ only in case in a fixed order, equal names in reply order. The C and
    // POSIX locales have no such ordering, so they sort as American English.
    QList<HueResource> lights(const QLocale& locale = QLocale()) const;
    // Rooms and zones, and Entertainment areas, in code-point order of their normalized names.
    QList<HueResource> rooms() const;
    QList<HueResource> areas() const;

    // The first Entertainment area, or room or zone, with this id in the order areas() or rooms() lists
    // them (which a duplicated id makes matter); none when no such resource has it.
    std::optional<HueResource> area(const QString& id) const;
    std::optional<HueResource> room(const QString& id) const;

    // The lamps that the services of one channel render.
    QSet<QString> lightIDs(const HueChannel& channel) const;
    // The lamps of the Entertainment area with this id; empty when no area has it.
    QSet<QString> lightIDs(const QString& areaID) const;
    // The lamps of a room (through its devices) or of a zone (its lamps).
    QSet<QString> lightIDs(const HueResource& roomOrZone) const;

    // The lamp together with every lamp that shares one of the area's streaming channels with it, and
    // with those lamps' channel mates in turn: a group that every channel holds wholly or not at all.
    QSet<QString> channelGroup(const HueResource& area, const QString& lightID) const;

    // The lamps of a room or zone that can join a new Entertainment area, each with the first
    // rendering Entertainment service of its device, in lamp order.
    QList<HueEntertainmentArea::Member> entertainmentServices(const HueResource& roomOrZone,
                                                              const QLocale& locale = QLocale()) const;
    // The rooms and zones that offer at least one such lamp, in room order.
    QList<HueResource> entertainmentRooms() const;
};

struct HueInventory::Decoded {
    HueInventory inventory;
    QStringList skipped; // one reason per unreadable element of "data", in reply order
    QStringList errors;  // the Bridge's own error descriptions, in reply order

    friend bool operator==(const Decoded&, const Decoded&) = default;
};
