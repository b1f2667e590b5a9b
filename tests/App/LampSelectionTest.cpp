// The lamp selection alone, over inventories a test swaps in and a preference store of its own.
#include "App/LampSelection.h"
#include "support/MemoryPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The form in which Hue resources point at each other: the other's id and its type.
QJsonObject ref(const QString& rid, const char* rtype)
{
    return {{"rid", rid}, {"rtype", rtype}};
}

struct Area {
    QString id;
    QString name;
    QList<QStringList> channels; // the lamps each channel drives
};

// Lamps, each on a device of its own, and Entertainment areas over them.
HueInventory home(const QStringList& lamps, const QList<Area>& areas)
{
    // Builds the JSON a Bridge would send and passes it through the real decoder, so the tests
    // work on an inventory made the way the app makes it.
    QJsonArray data;
    for (const QString& lamp : lamps)
        data.append(QJsonObject{{"id", lamp},
                                {"type", "light"},
                                {"metadata", QJsonObject{{"name", lamp}}},
                                {"owner", ref("device-" + lamp, "device")}});
    for (const Area& area : areas) {
        QJsonArray channels;
        // The position in the list becomes the channel's id.
        for (qsizetype i = 0; i < area.channels.size(); ++i) {
            QJsonArray members;
            for (const QString& lamp : area.channels[i])
                members.append(QJsonObject{{"service", ref(lamp, "light")}, {"index", 0}});
            channels.append(QJsonObject{{"channel_id", int(i)}, {"members", members}});
        }
        data.append(QJsonObject{{"id", area.id},
                                {"type", "entertainment_configuration"},
                                {"metadata", QJsonObject{{"name", area.name}}},
                                {"channels", channels}});
    }
    const auto decoded =
        HueInventory::decode(QJsonDocument(QJsonObject{{"errors", QJsonArray()}, {"data", data}}).toJson());
    EXPECT_TRUE(decoded.ok());
    // A failed decode has already been reported by the line above. The empty inventory just lets
    // the test go on without reading a missing value.
    return decoded.ok() ? decoded->inventory : HueInventory();
}

// The selection comes after the preferences, the inventory and the flag because it is built with
// access to all three. It reads the latter two through functions, so a test can change them at any
// time.
struct LampSelectionPiece : testing::Test {
    MemoryPreferences preferences;
    // "tv": a and b share a channel, b and c another, d alone; "desk": e alone.
    HueInventory inventory =
        home({"a", "b", "c", "d", "e"}, {{"tv", "TV", {{"a", "b"}, {"b", "c"}, {"d"}}}, {"desk", "Desk", {{"e"}}}});
    bool maySave = true;
    // The written return type matters: without it the function would return a copy of the
    // inventory and not the member itself.
    LampSelection lamps{preferences, [this]() -> const HueInventory& { return inventory; }, [this] { return maySave; }};

    // The "(none)" entry tells a list that was never stored from one that was stored empty.
    QStringList saved() const { return preferences.stringList("selectedLights").value_or(QStringList{"(none)"}); }
};

} // namespace

TEST_F(LampSelectionPiece, ToggleTakesTheWholeChannelGroupAndStoresIt)
{
    ASSERT_TRUE(lamps.choose("tv"));
    // Choosing the area selected all its lamps, so they are cleared to let the first toggle add a
    // group.
    lamps.setLights({});
    // The group grows through shared channels: c shares one with b, and b shares another with a,
    // although a and c have none in common.
    lamps.toggle("c");
    EXPECT_EQ(lamps.lightList(), (QStringList{"a", "b", "c"})) << "c's channel mate b, and b's mate a";
    EXPECT_EQ(saved(), (QStringList{"a", "b", "c"}));
    lamps.toggle("a");
    EXPECT_TRUE(lamps.lights().isEmpty()) << "clearing a lamp clears its group too";
    lamps.toggle("d");
    EXPECT_EQ(lamps.lightList(), QStringList{"d"});
    lamps.toggle("e");
    EXPECT_EQ(lamps.lightList(), QStringList{"d"}) << "a lamp of another area is no lamp of this one";

    // The toggle acts on the selection held in memory, while the stored list keeps the d from
    // before.
    maySave = false;
    lamps.toggle("d");
    EXPECT_EQ(saved(), QStringList{"d"}) << "not stored when storing is not allowed";
}

TEST_F(LampSelectionPiece, ChooseTakesAnAreaWithAllItsLampsAndRefusesOneTheInventoryLacks)
{
    QSignalSpy areaChanged(&lamps, &LampSelection::areaChanged);
    EXPECT_FALSE(lamps.choose("nowhere"));
    EXPECT_TRUE(lamps.areaID().isEmpty());
    EXPECT_TRUE(lamps.choose("desk"));
    EXPECT_EQ(lamps.area()->name(), "Desk");
    EXPECT_EQ(lamps.lightList(), QStringList{"e"});
    EXPECT_EQ(preferences.string("areaID"), "desk");
    EXPECT_FALSE(lamps.choose("desk")) << "the same area again changes nothing";
    // The refused area and the repeated one sent no signal, so just the one real change is
    // counted.
    EXPECT_EQ(areaChanged.count(), 1);
}

TEST_F(LampSelectionPiece, TheAreaFollowsTheInventoryOnlyWhenToldItChanged)
{
    ASSERT_TRUE(lamps.choose("desk"));
    // The selection's function already returns the new inventory, but the area found earlier is
    // kept until refreshArea() looks it up again.
    inventory = home({"e"}, {});
    EXPECT_TRUE(lamps.area().has_value()) << "found once per change, not at every read";
    lamps.refreshArea();
    EXPECT_FALSE(lamps.area().has_value());
}

TEST_F(LampSelectionPiece, RestoreAndReconcileKeepWhatTheInventoryStillHas)
{
    preferences.setString("areaID", "tv");
    preferences.setStringList("selectedLights", {"a", "b", "gone"});
    // Drops "gone" from the selection and also writes the shortened list back, as the check of the
    // stored list shows.
    lamps.restore();
    EXPECT_EQ(lamps.areaID(), "tv");
    EXPECT_EQ(lamps.lightList(), (QStringList{"a", "b"})) << "a lamp the area lost is dropped";
    EXPECT_EQ(saved(), (QStringList{"a", "b"}));

    // The area went: the first area in name order, with all its lamps.
    inventory = home({"d", "e"}, {{"z", "Zoo", {{"d"}}}, {"desk", "Desk", {{"e"}}}});
    lamps.refreshArea();
    lamps.reconcile();
    // "Desk" comes before "Zoo" by name although it is second in the inventory. The lamps of the
    // lost area are not carried over, so d is not selected.
    EXPECT_EQ(lamps.areaID(), "desk");
    EXPECT_EQ(lamps.lightList(), QStringList{"e"});

    inventory = HueInventory();
    lamps.refreshArea();
    lamps.reconcile();
    EXPECT_TRUE(lamps.areaID().isEmpty());
    EXPECT_TRUE(lamps.lights().isEmpty());
    // An empty list is stored, and the key is not removed: saved() would otherwise give "(none)".
    EXPECT_EQ(saved(), QStringList{});
}
