/*
 * Feeds damaged replies to HueInventory::decode and checks that each gives either a described
 * failure or a result that accounts for its input. One test changes the parsed JSON tree through
 * mutate and serialize, another damages the raw bytes, and both hand the bytes to expectSound,
 * which also runs queries on whatever was decoded. An undamaged reply is tested first as the
 * baseline. The random generators have fixed seeds, so a failing input comes back on the next run
 * with the same standard library.
 */
#include "GeneratorCore/Hue/HueInventory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <random>

namespace {

// A reply shaped like a real Bridge's, with every field the reader knows and some it does not.
const QByteArray validReply = R"({"errors":[{"description":"slow"}],"data":[
    {"id":"d1","type":"device","metadata":{"name":"Hue bulb","archetype":"sultan_bulb"},
     "services":[{"rid":"l1","rtype":"light"},{"rid":"e1","rtype":"entertainment"}]},
    {"id":"l1","id_v1":"/lights/1","type":"light","owner":{"rid":"d1","rtype":"device"},
     "metadata":{"name":"Desk","archetype":"sultan_bulb"},"on":{"on":true},"dimming":{"brightness":61.5},
     "color":{"xy":{"x":0.4573,"y":0.41},"gamut_type":"C"},
     "color_temperature":{"mirek":366,"mirek_valid":true},"gradient":{"points_capable":5}},
    {"id":"e1","type":"entertainment","owner":{"rid":"d1","rtype":"device"},"renderer":true},
    {"id":"r1","type":"room","metadata":{"name":"Living"},"children":[{"rid":"d1","rtype":"device"}]},
    {"id":"a1","type":"entertainment_configuration","metadata":{"name":"TV"},"status":"active",
     "active_streamer":{"rid":"x","rtype":"auth_v1"},
     "channels":[{"channel_id":0,"position":{"x":0,"y":0.5,"z":-1},
                  "members":[{"service":{"rid":"e1","rtype":"entertainment"},"index":0}]}]}]})";

// Covers each JSON kind, plus values that are close to right: a number far outside integer range,
// a real type name in the wrong place, and a reference whose rid is a number.
const QList<QJsonValue> replacements = {
    QJsonValue(QJsonValue::Null),
    QJsonValue(true),
    QJsonValue(0),
    QJsonValue(3.5),
    QJsonValue(-1e300),
    QJsonValue(QStringLiteral("")),
    QJsonValue(QStringLiteral("light")),
    QJsonArray(),
    QJsonArray{QJsonValue(QJsonValue::Null)},
    QJsonObject(),
    QJsonObject{{"rid", 5}},
};

// Replaces one value somewhere in the tree, or drops it from its object or list.
QJsonValue mutate(const QJsonValue& value, std::mt19937& random, int depth)
{
    std::uniform_int_distribution<int> percent(0, 99);
    // Needs a size of at least 1, because a distribution from 0 to -1 is undefined. The container
    // check keeps empty objects and lists away from it.
    const auto pick = [&](qsizetype size) { return std::uniform_int_distribution<qsizetype>(0, size - 1)(random); };
    const bool container =
        (value.isObject() && !value.toObject().isEmpty()) || (value.isArray() && !value.toArray().isEmpty());
    // Leaves are replaced at once. A container is replaced whole with a chance of 10 percent at
    // the root and 5 more per level, so 25 percent at depth 3; otherwise the walk goes deeper.
    if (!container || percent(random) < 10 + depth * 5)
        return replacements[pick(replacements.size())];

    const bool drop = percent(random) < 15;
    if (value.isObject()) {
        // This is a copy, so the change reaches the caller only through the returned value, and
        // each level rebuilds its parent on the way back.
        QJsonObject object = value.toObject();
        const QString key = object.keys()[pick(object.size())];
        if (drop)
            object.remove(key);
        else
            object[key] = mutate(object[key], random, depth + 1);
        return object;
    }
    QJsonArray array = value.toArray();
    const qsizetype index = pick(array.size());
    if (drop)
        array.removeAt(index);
    else
        array[index] = mutate(array[index], random, depth + 1);
    return array;
}

QByteArray serialize(const QJsonValue& value)
{
    // Scalars cannot be a document in Qt, so write them inside a list and strip the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For 3.5 the wrapped text is [3.5], five bytes, and the middle three remain. This relies on
    // the compact format, which adds no line break after the closing bracket.
    return wrapped.mid(1, wrapped.size() - 2);
}

// Decoding never crashes; it gives a result or a failure text. A result accounts for every element
// of "data" as either a resource or a skipped text.
void expectSound(const QByteArray& bytes)
{
    const auto decoded = HueInventory::decode(bytes);
    if (!decoded) {
        EXPECT_FALSE(HueInventory::describe(decoded.error()).isEmpty()) << bytes.constData();
        return;
    }
    // Parses the same bytes again with Qt alone, so the expected count does not come from the
    // decoder under test.
    const QJsonArray data = QJsonDocument::fromJson(bytes).object().value("data").toArray();
    EXPECT_EQ(decoded->inventory.resources.size() + decoded->skipped.size(), data.size()) << bytes.constData();
    // The queries must stand whatever was read.
    const HueInventory& inventory = decoded->inventory;
    // The results are discarded: what was decoded is arbitrary, so only completing without a crash
    // counts.
    for (const HueResource& area : inventory.areas())
        (void)inventory.lightIDs(area.id);
    (void)inventory.entertainmentRooms();
}

} // namespace

TEST(DecodeRobustness, ValidReplyReadsWhole)
{
    const auto decoded = HueInventory::decode(validReply);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->inventory.resources.size(), 5);
    EXPECT_TRUE(decoded->skipped.isEmpty());
    // The path is a1, its channel's service e1, the owner d1, then lamp l1. The entry in "errors"
    // does not stop the decoding.
    EXPECT_EQ(decoded->inventory.lightIDs(QString("a1")), QSet<QString>{"l1"});
}

TEST(DecodeRobustness, SurvivesWrongTypesAnywhere)
{
    std::mt19937 random(20240611);
    const QJsonValue tree = QJsonDocument::fromJson(validReply).object();
    for (int round = 0; round < 3000; ++round) {
        QJsonValue mutated = tree;
        // Cycles through 1, 2 and 3 changes. They build on each other, so a later one can hit what
        // an earlier one put in.
        const int changes = 1 + round % 3;
        for (int change = 0; change < changes; ++change)
            mutated = mutate(mutated, random, 0);
        expectSound(serialize(mutated));
    }
}

TEST(DecodeRobustness, SurvivesDamagedBytes)
{
    std::mt19937 random(7);
    // Stays valid for all four kinds of damage, as each draws its position before the length
    // changes. Truncating at most to size - 1 always loses at least one byte.
    std::uniform_int_distribution<qsizetype> position(0, validReply.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = validReply;
        switch (round % 4) {
        case 0:
            bytes.truncate(position(random));
            break;
        case 1:
            // Any byte value is allowed, so the text may stop being valid UTF-8, or stay the same
            // if the old value is drawn.
            bytes[position(random)] = static_cast<char>(byte(random));
            break;
        case 2:
            // Removes 1 to 17 bytes, or fewer when the end of the reply comes first.
            bytes.remove(position(random), 1 + round % 17);
            break;
        default:
            // The literal holds ten characters once its escapes are read, so the index stays short
            // of the terminating null.
            bytes.insert(position(random), "{[\":,0\\u00"[round % 10]);
            break;
        }
        expectSound(bytes);
    }
}
