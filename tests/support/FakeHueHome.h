#pragma once

#include "support/FakeHueBridge.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>

#include <optional>

// The lamps and the one Entertainment area of a paired Bridge, served by a FakeHueBridge as a real
// Bridge would: the resource list, the area's GET, its PUT "start" and "stop" (which change what later
// GETs show), and the lamps' PUTs, each recorded. A test sets who the Bridge names as the area's
// streamer once it starts, and which lamps fail or answer late.
//
//   FakeHueHome home = FakeHueHome::withLamps(5, {{0, {0, 1}}, {1, {2}}});
//   home.serve(bridge);
//   ... a session ...
//   EXPECT_EQ(home.lampWrites.size(), 5);
class FakeHueHome {
public:
    struct Lamp {
        QByteArray id; // a resource id
        QByteArray name;
        bool on = true;
        double brightness = 50;
        double x = 0.4, y = 0.4;
    };
    struct Channel {
        int id = 0;
        QList<int> lamps; // indices into `lamps`
    };
    // One lamp PUT as it arrived.
    struct LampWrite {
        QByteArray lampID;
        QJsonObject body;
    };

    // `count` colour lamps named "Lamp 1", "Lamp 2"... and the area's channels over them.
    static FakeHueHome withLamps(int count, QList<Channel> channels);

    static constexpr const char* areaID = "1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6";
    static QByteArray areaPath();

    QList<Lamp> lamps;
    QList<Channel> channels;
    QByteArray status = "inactive";
    std::optional<QByteArray> streamer; // the active_streamer's rid, when the area names one
    // Whom a "start" makes the streamer (none: the Bridge names nobody), and whether it activates.
    std::optional<QByteArray> ownerOnStart = QByteArray(FakeHueBridge::applicationID);
    bool activateOnStart = true;
    bool listArea = true;          // false: the Bridge no longer knows the area
    QSet<QByteArray> failingLamps; // ids whose PUT the Bridge refuses
    // A lamp deleted from the Bridge is in both: left out of the resource list, and its PUT answered
    // 404. Either alone is a Bridge that contradicts itself.
    QSet<QByteArray> unlistedLamps;
    QSet<QByteArray> notFoundLamps;
    int lampDelayMs = 0;     // real time before a lamp PUT is answered
    bool holdLamps = false;  // lamp PUTs wait for the bridge's releaseHeld()
    bool areaSilent = false; // the area GET is never answered

    QList<LampWrite> lampWrites;
    QList<QByteArray> areaActions; // "start" / "stop", in order

    // Routes the bridge's "GET /clip/v2/resource", the area's GET and PUT and "PUT .../light/*" to this
    // object, which must outlive those requests. "/auth/v1" stays the bridge's typical route.
    void serve(FakeHueBridge& bridge);

    QByteArray resourceList() const;
    QJsonObject areaResource() const;
    QJsonObject lampResource(int lamp) const;

    static QByteArray lampID(int index);
    static QByteArray deviceID(int index);
    static QByteArray serviceID(int index);
};
