/*
 * Renders the home's public fields as the Bridge's JSON and lets PUT requests change or record
 * them. The handlers that serve() installs read the fields at each request, so a test may change
 * them between requests, and a "start" or "stop" shows in the next GET of the area. Lamp writes
 * are only recorded; they leave the lamps' own state as it was. A lamp's light, device and
 * entertainment service get their ids from the same index, which is what links them.
 */
#include "support/FakeHueHome.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Appends the one-based number as twelve decimal digits, the last group of a UUID: index 0 ends in
// 000000000001, index 9 in 000000000010.
QByteArray numberedID(const char* prefix, int index)
{
    return QByteArray(prefix) + QByteArray::number(index + 1).rightJustified(12, '0');
}

QJsonObject ref(const QByteArray& rid, const char* rtype)
{
    return QJsonObject{{"rid", QString::fromLatin1(rid)}, {"rtype", rtype}};
}

QByteArray reply(const QJsonArray& data)
{
    return QJsonDocument(QJsonObject{{"errors", QJsonArray()}, {"data", data}}).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray FakeHueHome::lampID(int index)
{
    return numberedID("3f2e1d0c-9b8a-4765-8432-", index);
}

QByteArray FakeHueHome::deviceID(int index)
{
    return numberedID("5c3d1a9e-2f4b-4c6d-8e0f-", index);
}

QByteArray FakeHueHome::serviceID(int index)
{
    return numberedID("7a6b5c4d-3e2f-4a1b-9c8d-", index);
}

QByteArray FakeHueHome::areaPath()
{
    return QByteArray("/clip/v2/resource/entertainment_configuration/") + areaID;
}

FakeHueHome FakeHueHome::withLamps(int count, QList<Channel> channels)
{
    FakeHueHome home;
    // Even indices start switched on and odd ones off, and each lamp gets its own colour point.
    // Index 3, for example, is "Lamp 4": off, brightness 50, x 0.36, y 0.38.
    for (int i = 0; i < count; ++i)
        // Brightness 20, 30, ... held to 100, the most a lamp reports.
        home.lamps.append({lampID(i), "Lamp " + QByteArray::number(i + 1), i % 2 == 0, std::min(20.0 + 10 * i, 100.0),
                           0.3 + 0.02 * i, 0.35 + 0.01 * i});
    home.channels = std::move(channels);
    return home;
}

QJsonObject FakeHueHome::lampResource(int i) const
{
    // The index must lie within the list. The id is the lamp's own, but the owner comes from the
    // index; resourceList() also refers to lampID(i), so a lamp given another id no longer matches
    // its device's entry.
    const Lamp& lamp = lamps[i];
    return QJsonObject{
        {"id", QString::fromLatin1(lamp.id)},
        {"type", "light"},
        {"owner", ref(deviceID(i), "device")},
        {"metadata", QJsonObject{{"name", QString::fromLatin1(lamp.name)}, {"archetype", "classic_bulb"}}},
        {"on", QJsonObject{{"on", lamp.on}}},
        {"dimming", QJsonObject{{"brightness", lamp.brightness}}},
        {"color", QJsonObject{{"xy", QJsonObject{{"x", lamp.x}, {"y", lamp.y}}}}},
    };
}

QJsonObject FakeHueHome::areaResource() const
{
    QJsonArray channelList;
    for (const Channel& channel : channels) {
        QJsonArray members;
        // The indices are not checked against the lamps: index 2 becomes the service id ending in
        // 000000000003 whether or not such a lamp exists.
        for (int lamp : channel.lamps)
            members.append(QJsonObject{{"service", ref(serviceID(lamp), "entertainment")}, {"index", 0}});
        channelList.append(QJsonObject{{"channel_id", channel.id},
                                       {"position", QJsonObject{{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
                                       {"members", members}});
    }
    QJsonObject area{{"id", areaID},
                     {"type", "entertainment_configuration"},
                     {"metadata", QJsonObject{{"name", "Glowmill"}}},
                     {"status", QString::fromLatin1(status)},
                     {"channels", channelList}};
    // Without a streamer the key is absent altogether, not null or empty.
    if (streamer)
        area.insert("active_streamer", ref(*streamer, "auth_v1"));
    return area;
}

QByteArray FakeHueHome::resourceList() const
{
    QJsonArray data;
    for (qsizetype i = 0; i < lamps.size(); ++i) {
        const int n = int(i);
        // Skips the device, the light and the service together. The other lamps keep their index
        // and so their ids, and the area's channels still refer to the skipped lamp's service.
        if (unlistedLamps.contains(lampID(n)))
            continue;
        data.append(QJsonObject{{"id", QString::fromLatin1(deviceID(n))},
                                {"type", "device"},
                                {"metadata", QJsonObject{{"name", QString::fromLatin1(lamps[i].name)}}},
                                {"services", QJsonArray{ref(lampID(n), "light"), ref(serviceID(n), "entertainment")}}});
        data.append(lampResource(n));
        data.append(QJsonObject{{"id", QString::fromLatin1(serviceID(n))},
                                {"type", "entertainment"},
                                {"owner", ref(deviceID(n), "device")},
                                {"renderer", true}});
    }
    if (listArea)
        data.append(areaResource());
    return reply(data);
}

void FakeHueHome::serve(FakeHueBridge& bridge)
{
    using Answer = FakeHueBridge::Answer;
    bridge.route("GET", "/clip/v2/resource",
                 [this](const FakeHueBridge::Request&) { return Answer::json(resourceList()); });
    bridge.route("GET", areaPath(), [this](const FakeHueBridge::Request&) {
        if (areaSilent)
            return Answer::silence();
        // An area that is no longer listed gives status 200 with an empty data list, not a 404.
        return Answer::json(reply(listArea ? QJsonArray{areaResource()} : QJsonArray()));
    });
    bridge.route("PUT", areaPath(), [this](const FakeHueBridge::Request& request) {
        const QString action = QJsonDocument::fromJson(request.body).object().value("action").toString();
        // Recorded before it is looked at: a body without a readable action adds an empty entry,
        // changes nothing and still gets the success answer.
        areaActions.append(action.toUtf8());
        if (action == "start") {
            if (activateOnStart)
                status = "active";
            // Set even when activateOnStart is false, so the area can name a streamer while its
            // status stays as it was. An absent ownerOnStart clears an earlier streamer.
            streamer = ownerOnStart;
        } else if (action == "stop") {
            status = "inactive";
            streamer.reset();
        }
        return Answer::json(QByteArray(R"({"data":[{"rid":")") + areaID + R"("}],"errors":[]})");
    });
    bridge.route("PUT", "/clip/v2/resource/light/*", [this](const FakeHueBridge::Request& request) {
        const QByteArray id = request.path.mid(request.path.lastIndexOf('/') + 1);
        // Recorded before the outcome is chosen, so refused writes count too.
        lampWrites.append({id, QJsonDocument::fromJson(request.body).object()});
        // A lamp in both sets is answered 404, not 503.
        Answer answer = notFoundLamps.contains(id)
                            ? Answer::json(R"({"data":[],"errors":[{"description":"Not Found"}]})", 404)
                        : failingLamps.contains(id)
                            ? Answer::json(R"({"data":[],"errors":[{"description":"device unreachable"}]})", 503)
                            : Answer::json(R"({"data":[],"errors":[]})");
        // Holding takes precedence over the delay, and both apply to error answers as well as to
        // successes.
        if (holdLamps)
            answer.heldBack();
        else if (lampDelayMs > 0)
            answer.after(lampDelayMs);
        return answer;
    });
}
