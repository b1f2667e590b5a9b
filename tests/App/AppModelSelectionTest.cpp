// The lamp selection and the setup focus against small inventories of a connected Bridge that is asked
// nothing: restoring, repairing, storing, choosing, toggling, and the bike panel's wait.
#include "AppModelRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A reference as the Bridge's JSON writes it: the id of a resource and its type.
QJsonObject ref(const QString& rid, const char* rtype)
{
    return {{"rid", rid}, {"rtype", rtype}};
}

// An inventory of lamps (each on a device of its own) and Entertainment areas, each area a list of
// channels and each channel the lamps it drives.
struct Home {
    QStringList lamps;
    struct Area {
        QString id;
        QString name;
        QList<QStringList> channels;
    };
    QList<Area> areas;

    // Builds the JSON reply a Bridge would give and runs it through the real decoder, so the tests
    // get an inventory made by the same code as a real one. A channel's number is its position in
    // the area's list. If decoding fails, the caller gets an empty inventory along with the failed
    // expectation.
    HueInventory inventory() const
    {
        QJsonArray data;
        for (const QString& lamp : lamps) {
            data.append(QJsonObject{{"id", lamp},
                                    {"type", "light"},
                                    {"metadata", QJsonObject{{"name", lamp}}},
                                    {"owner", ref("device-" + lamp, "device")}});
        }
        for (const Area& area : areas) {
            QJsonArray channels;
            for (qsizetype i = 0; i < area.channels.size(); ++i) {
                QJsonArray members;
                for (const QString& lamp : area.channels[i])
                    members.append(QJsonObject{{"service", ref(lamp, "light")}, {"index", 0}});
                channels.append(QJsonObject{{"channel_id", int(i)}, {"members", members}});
            }
            data.append(QJsonObject{{"id", area.id},
                                    {"type", "entertainment_configuration"},
                                    {"metadata", QJsonObject{{"name", area.name}}},
                                    {"status", "inactive"},
                                    {"channels", channels}});
        }
        const QByteArray reply = QJsonDocument(QJsonObject{{"errors", QJsonArray()}, {"data", data}}).toJson();
        auto decoded = HueInventory::decode(reply);
        EXPECT_TRUE(decoded.ok());
        // A resource the decoder skips would quietly shrink the home, so that counts as a failure
        // too.
        EXPECT_TRUE(decoded.ok() && decoded->skipped.isEmpty());
        return decoded.ok() ? decoded->inventory : HueInventory();
    }
};

QSet<QString> set(const QStringList& ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

// A selection that was never stored reads as empty here, the same as a stored empty list.
QSet<QString> storedSelection(const Preferences& preferences)
{
    return set(preferences.stringList("selectedLights").value_or(QStringList()));
}

class AppModelSelection : public ::testing::Test, public AppModelRig {
protected:
    // Launches with the saved Bridge holding `home` and the given selection stored.
    AppModel& launchWith(const Home& home, std::optional<QString> savedArea = std::nullopt,
                         std::optional<QStringList> savedLights = std::nullopt)
    {
        // Without a value the preference is left alone, as on a first launch.
        if (savedArea)
            preferences.setString("areaID", *savedArea);
        if (savedLights)
            preferences.setStringList("selectedLights", *savedLights);
        // The preferences and the connection have to be in place before the launch, which restores
        // the selection against this inventory.
        savedConnection = bridgeWith(clock, home.inventory());
        return launch();
    }

    // The connection holds a shared HueAPI made with the rig's clock. The model goes first, then
    // the rig's own copy, while the clock and the preferences still exist.
    void TearDown() override
    {
        model.reset();
        savedConnection.reset();
    }
};

// --- restoring and repairing

struct RestoreCase {
    const char* name;
    Home home;
    std::optional<QString> savedArea;
    // No value means that nothing was stored, which is not the same as a stored empty list.
    std::optional<QStringList> savedLights;
    QString area;
    QStringList lights;

    friend void PrintTo(const RestoreCase& row, std::ostream* out) { *out << row.name; }
};

// WithParamInterface adds the parameter alone. TestWithParam would bring a second ::testing::Test
// base beside the fixture's and make its members ambiguous.
class RestoredSelection : public AppModelSelection, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoredSelection, IsRepairedAgainstTheInventoryAndStoredAgain)
{
    const RestoreCase& row = GetParam();
    AppModel& m = launchWith(row.home, row.savedArea, row.savedLights);
    // The repair needs the Bridge's inventory, so without a connection the checks below would say
    // nothing about it.
    ASSERT_TRUE(m.hueConnected());

    EXPECT_EQ(m.areaID(), row.area);
    EXPECT_EQ(m.selectedLights(), set(row.lights));
    // A real Bridge is connected and the demo is off: the repaired selection is what is stored.
    EXPECT_EQ(preferences.string("areaID"), row.area);
    EXPECT_EQ(storedSelection(preferences), set(row.lights));
    // The lamps are ready exactly when at least one is selected.
    EXPECT_EQ(m.isReady(SetupItem::lamps), !row.lights.isEmpty());
}

// Beta is listed before Alpha, so the first area by name differs from the first in the reply.
const Home twoAreas{{"l1", "l2", "l3", "l4"},
                    {{"area-b", "Beta", {{"l1"}, {"l2"}}}, {"area-a", "Alpha", {{"l3"}, {"l4"}}}}};

// A saved area that is gone takes its saved lamps with it, and the fallback starts with all of its
// own. A saved area that still exists keeps the saved lamps it has: l1, l7 and l8 in area-b leave
// l1, while l7 and l8 leave nothing rather than all of area-b.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoredSelection,
    ::testing::Values(
        RestoreCase{"SavedAreaGoneTakesTheFirstByNameWithAllItsLamps",
                    twoAreas,
                    "area-gone",
                    QStringList{"l9"},
                    "area-a",
                    {"l3", "l4"}},
        RestoreCase{"NothingSavedTakesTheFirstByName", twoAreas, std::nullopt, std::nullopt, "area-a", {"l3", "l4"}},
        RestoreCase{"RemovedLampsDropOut", twoAreas, "area-b", QStringList{"l1", "l7", "l8"}, "area-b", {"l1"}},
        RestoreCase{
            "NoSavedLampLeftLeavesTheSelectionEmpty", twoAreas, "area-b", QStringList{"l7", "l8"}, "area-b", {}},
        RestoreCase{"NoAreasLeaveNothing", Home{{"l1"}, {}}, "area-b", QStringList{"l1"}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppModelSelection, RefreshRepairsTheSelectionOnlyOutsideTheDemo)
{
    AppModel& m = launchWith(twoAreas, QStringLiteral("area-b"), QStringList{"l1", "l2"});
    ASSERT_EQ(m.selectedLights(), set({"l1", "l2"}));
    m.setDemo(true);
    // Repairing against the real inventory at this point would replace the demo's area and
    // overwrite the stored selection.
    m.reconcileSelection();
    EXPECT_EQ(m.areaID(), QString::fromLatin1(Demo::areaID));
    // The demo's selection is never stored.
    EXPECT_EQ(preferences.string("areaID"), "area-b");
    EXPECT_EQ(storedSelection(preferences), set({"l1", "l2"}));
}

// --- choosing and toggling

TEST_F(AppModelSelection, ChoosingAnAreaTakesAllItsLampsButNeverTheSameAreaOrOneThatIsNotThere)
{
    AppModel& m = launchWith(twoAreas, QStringLiteral("area-b"), QStringList{"l1"});
    ASSERT_EQ(m.selectedLights(), set({"l1"}));

    // One of the area's two lamps is selected, so a reset to both would show.
    m.chooseArea("area-b");
    EXPECT_EQ(m.selectedLights(), set({"l1"})) << "the current area is not reset to all its lamps";
    m.chooseArea("area-nowhere");
    EXPECT_EQ(m.areaID(), "area-b");
    EXPECT_EQ(m.selectedLights(), set({"l1"}));

    m.chooseArea("area-a");
    EXPECT_EQ(m.areaID(), "area-a");
    EXPECT_EQ(m.selectedLights(), set({"l3", "l4"}));
    EXPECT_EQ(preferences.string("areaID"), "area-a");
    EXPECT_EQ(storedSelection(preferences), set({"l3", "l4"}));
}

// Channels that share lamps in a chain (l1-l2, l2-l3) and one lamp of its own; a lamp of another area.
const Home chained{{"l1", "l2", "l3", "l4", "l5"},
                   {{"area-a", "Alpha", {{"l1", "l2"}, {"l2", "l3"}, {"l4"}}}, {"area-z", "Zeta", {{"l5"}}}}};

struct ToggleCase {
    const char* name;
    QStringList before;
    QString lamp;
    QStringList after;

    friend void PrintTo(const ToggleCase& row, std::ostream* out) { *out << row.name; }
};

class ToggledLamp : public AppModelSelection, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggledLamp, MovesEveryLampItSharesAChannelWith)
{
    const ToggleCase& row = GetParam();
    AppModel& m = launchWith(chained, QStringLiteral("area-a"), row.before);
    // The saved lamps have to survive the repair at launch, or the toggle would start from another
    // selection.
    ASSERT_EQ(m.selectedLights(), set(row.before));

    // The tapped lamp's own state sets the direction: if it is out, its whole group goes in, and
    // if it is in, the group goes out.
    m.toggleLight(row.lamp);
    EXPECT_EQ(m.selectedLights(), set(row.after));
    EXPECT_EQ(storedSelection(preferences), set(row.after));
}

// The group follows shared channels from lamp to lamp. l1 and l3 share none, but both share one
// with l2, so a tap on l1 moves all three. l4 has a channel to itself, and l5 belongs to area-z,
// so it does not move while area-a is chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggledLamp,
    ::testing::Values(ToggleCase{"AddsTheWholeChainFromOneEnd", {"l4"}, "l1", {"l1", "l2", "l3", "l4"}},
                      ToggleCase{"AddsTheWholeChainFromTheMiddle", {}, "l2", {"l1", "l2", "l3"}},
                      ToggleCase{"ClearsTheWholeChainFromTheOtherEnd", {"l1", "l2", "l3", "l4"}, "l3", {"l4"}},
                      ToggleCase{"ALampOfItsOwnChannelMovesAlone", {"l1", "l2", "l3"}, "l4", {"l1", "l2", "l3", "l4"}},
                      ToggleCase{"ALampOfAnotherAreaChangesNothing", {"l4"}, "l5", {"l4"}},
                      ToggleCase{"AnUnknownLampChangesNothing", {"l4"}, "l9", {"l4"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppModelSelection, TheDemoSelectionChangesFreelyButIsNeverStoredAndASessionFreezesIt)
{
    AppModel& m = launchWith(chained, QStringLiteral("area-a"), QStringList{"l4"});
    m.setDemo(true);
    ASSERT_EQ(m.selectedLights(), Demo::lampIDs(Demo::defaultLamps));

    m.toggleLight("lamp-0");
    EXPECT_FALSE(m.selectedLights().contains("lamp-0"));
    EXPECT_EQ(preferences.string("areaID"), "area-a");
    EXPECT_EQ(storedSelection(preferences), set({"l4"}));

    // Puts the lamp back, so the session starts with the full demo selection.
    m.toggleLight("lamp-0");
    m.start();
    ASSERT_NE(m.phase(), SessionPhase::idle);
    // Kept for comparison: until the session ends, both the toggle and the request for the setup
    // screen are ignored.
    const QSet<QString> during = m.selectedLights();
    m.toggleLight("lamp-1");
    m.openSetup(SetupItem::bridge);
    EXPECT_EQ(m.selectedLights(), during);
    EXPECT_EQ(m.screen(), Screen::stage);
}

TEST_F(AppModelSelection, CreatingAnAreaIsRefusedInTheDemoAndWithoutABridge)
{
    // No saved connection is set, so the reconnect ends without a Bridge.
    AppModel& m = launch();
    ASSERT_FALSE(m.hueConnected());
    m.createArea("room-anything");
    EXPECT_FALSE(m.hueBusy());
    m.setDemo(true);
    m.createArea("room-studio");
    EXPECT_FALSE(m.hueBusy()) << "the demo's rooms name no real Bridge's lamps";
    EXPECT_FALSE(m.hueMessage());
}

// --- setup focus

TEST_F(AppModelSelection, OpenSetupFocusesTheFirstItemNotReadyOrTheBikeWhenAllAre)
{
    AppModel& m = launchWith(twoAreas, QStringLiteral("area-b"), QStringList{"l1"});
    // Leaves the setup screen first, so that the return to it can be seen.
    m.setScreen(Screen::stage);
    m.openSetup(std::nullopt);
    EXPECT_EQ(m.setupFocus(), SetupItem::bike);
    EXPECT_EQ(m.screen(), Screen::setup);

    connectTrainer();
    // l1 was the whole selection, so this empties it: bike and Bridge are ready, and the lamps are
    // the first item missing.
    m.toggleLight("l1");
    m.setScreen(Screen::stage);
    m.openSetup(std::nullopt);
    EXPECT_EQ(m.setupFocus(), SetupItem::lamps);

    // Selects l1 again, which makes all the items ready. advanceSetup then keeps the focus, while
    // openSetup without an item goes back to the bike.
    m.toggleLight("l1");
    m.setSetupFocus(SetupItem::bridge);
    m.advanceSetup();
    EXPECT_EQ(m.setupFocus(), SetupItem::bridge) << "all ready: the focus stays";
    m.setScreen(Screen::stage);
    m.openSetup(std::nullopt);
    EXPECT_EQ(m.setupFocus(), SetupItem::bike);
}

class BikeWait : public AppModelSelection {
protected:
    // A trainer that takes its time to answer the connect.
    AppModel& launchConnecting()
    {
        AppModel& m = launchWith(twoAreas, QStringLiteral("area-b"), QStringList{"l1"});
        TrainerConnection& trainer = m.trainer();
        trainer.scan();
        // The scan makes the central, so the peripheral can be prepared from here on, and it has
        // to be done before the connect.
        central->peripheral(kickr).answersConnect = false;
        central->setState(BleCentralState::poweredOn);
        central->deliver();
        central->advertise(kickr);
        central->deliver();
        trainer.connect(kickr);
        central->deliver();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(trainer.connecting());
        m.setSetupFocus(SetupItem::bike);
        return m;
    }
};

TEST_F(BikeWait, MovesTheFocusOnAtTheFirstCheckAfterTheTrainerConnects)
{
    AppModel& m = launchConnecting();
    preferences.setStringList("selectedLights", {});
    m.toggleLight("l1"); // the lamps item is the first not ready once the bike is
    m.advanceWhenBikeReady();

    // Checks come every 0.5 s. The trainer connects after the one at 3.0 s, so the next, at 3.5 s,
    // is the first to see it: 3.49 s is too early and 3.51 s is past it.
    run(3.0);
    central->completeConnect(kickr);
    central->deliver();
    ASSERT_TRUE(m.trainer().connectedName().has_value());
    EXPECT_EQ(m.setupFocus(), SetupItem::bike) << "only the next check moves it";
    run(0.49);
    EXPECT_EQ(m.setupFocus(), SetupItem::bike);
    run(0.02);
    EXPECT_EQ(m.setupFocus(), SetupItem::lamps);
}

TEST_F(BikeWait, LeavesTheFocusWhereThePlayerMovedItMeanwhile)
{
    AppModel& m = launchConnecting();
    m.advanceWhenBikeReady();
    run(1.0);
    m.setSetupFocus(SetupItem::bridge);
    central->completeConnect(kickr);
    // Long enough for a check after the connect, which finds the focus no longer on the bike and
    // leaves it alone.
    run(1.0);
    EXPECT_EQ(m.setupFocus(), SetupItem::bridge);
}

TEST_F(BikeWait, GivesUpWhenTheTrainerStopsConnecting)
{
    AppModel& m = launchConnecting();
    // With no lamp selected, a wait that was still running would move the focus to the lamps and
    // so show itself at the end.
    m.toggleLight("l1");
    m.advanceWhenBikeReady();
    ASSERT_TRUE(runUntil([&] { return !m.trainer().connecting(); }, TrainerConnection::connectionLimit + 5));
    // Gives the wait a check at which it sees that the trainer no longer connects, and ends.
    run(1.0);
    // A connect that succeeds later is the bike panel's business again, not this wait's.
    m.trainer().connect(kickr);
    central->deliver();
    central->completeConnect(kickr);
    run(1.0);
    ASSERT_TRUE(m.trainer().connectedName().has_value());
    EXPECT_EQ(m.setupFocus(), SetupItem::bike);
}

TEST_F(BikeWait, ChecksAtMostFortyTimes)
{
    // Linked after 14 s, but its power notifications never start: the link keeps connecting until its
    // limit, 15 s after the link came up, which is longer than the wait's 40 checks.
    AppModel& m = launchConnecting();
    central->peripheral(kickr).notifyError = QStringLiteral("Notifications failed.");
    // 0.5 s is twelve and a half ticks of 0.04 s, so the checks now fall 13 or 33 ms after a tick.
    // A tick due together with a check would make hasDeadlineIn answer for the wrong timer.
    run(0.013); // off the tick's beat, so that no tick falls due with a check
    const double start = clock.now();
    m.advanceWhenBikeReady();
    run(14);
    central->completeConnect(kickr);
    central->deliver();

    // The 39th check ran at 19.5 s and the 40th is due at 20.0 s, 0.45 s from here. Seen from
    // 20.05 s, a 41st would be due at 20.5 s, again 0.45 s ahead.
    run(start + 19.55 - clock.now());
    ASSERT_TRUE(m.trainer().connecting());
    EXPECT_TRUE(clock.hasDeadlineIn(0.45)) << "the 40th check is still to come";
    run(start + 20.05 - clock.now());
    ASSERT_TRUE(m.trainer().connecting());
    EXPECT_FALSE(clock.hasDeadlineIn(0.45)) << "no 41st check";
}

} // namespace
