/*
 * Checks how a snapshot of the app's state becomes a readiness verdict: which setup items are
 * ready, whether a session can start and what to tell the player first. Each case starts from a
 * state with everything in place, breaks or sets a few fields, and compares the whole verdict, so
 * a rule that leaks into another part of it shows up. Cases that break several things at once pin
 * the order in which blockers win. A last test walks the items alone, without the blocker texts.
 */
#include "App/Readiness.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// Everything in place for a real session.
Readiness::Snapshot ready()
{
    // Fields not set here keep their defaults, and the first case relies on these not blocking a
    // start. A new field that blocks by default has to be set here, or nearly every case fails.
    Readiness::Snapshot state;
    state.bikeConnected = true;
    state.hueConnected = true;
    state.hasSelection = true;
    state.hasArea = true;
    state.settingsValid = true;
    state.freshPower = true;
    return state;
}

// One change to the ready state and the full verdict expected from it.
struct ReadinessCase {
    std::string name;
    std::function<void(Readiness::Snapshot&)> change;
    // In the order bike, bridge, lamps: a missing bike gives {false, true, true}, a missing lamp
    // choice {true, true, false}.
    std::array<bool, 3> ready;
    bool canStart;
    // Absent does not mean that a start is possible: the last three cases have no blocker and
    // canStart false.
    std::optional<Readiness::Blocker> blocker;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's own
// namespace. Failures then show the case's name.
void PrintTo(const ReadinessCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadinessOf : public testing::TestWithParam<ReadinessCase> {};

using Blocker = Readiness::Blocker;

} // namespace

TEST_P(ReadinessOf, GivesTheItemsTheStartAndTheFirstBlocker)
{
    const ReadinessCase& c = GetParam();
    Readiness::Snapshot state = ready();
    c.change(state);
    const Readiness readiness = Readiness::of(state);
    EXPECT_EQ(readiness.ready, c.ready);
    // Expects true only when all three expected items are true, so allReady() is checked in both
    // directions.
    EXPECT_EQ(readiness.allReady(), c.ready == (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(readiness.canStart, c.canStart);
    // Stops here on a mismatch, because the texts below are read through both optionals.
    ASSERT_EQ(readiness.blocker.has_value(), c.blocker.has_value());
    if (c.blocker) {
        EXPECT_EQ(readiness.blocker->text.toStdString(), c.blocker->text.toStdString());
        EXPECT_EQ(readiness.blocker->item, c.blocker->item);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadinessOf,
    testing::Values(
        ReadinessCase{"AllInPlace", [](auto&) {}, {true, true, true}, true, std::nullopt},
        ReadinessCase{"ARecordFirstOfAll",
                      [](auto& s) {
                          // Two blockers at once: the record's text wins, while the missing bike
                          // still shows as not ready.
                          s.hasRecovery = true;
                          s.bikeConnected = false;
                      },
                      {false, true, true},
                      false,
                      Blocker{"Restore your lights first", std::nullopt}},
        ReadinessCase{"TheDemoNeedsNoDevicesAndIgnoresARecord",
                      [](auto& s) {
                          // Without demo, the missing bike, the missing bridge and the record
                          // would each block the start.
                          s.demo = true;
                          s.bikeConnected = false;
                          s.hueConnected = false;
                          s.hasRecovery = true;
                          s.freshPower = true;
                      },
                      {true, true, true},
                      true,
                      std::nullopt},
        ReadinessCase{"AReconnectBeforeTheBike",
                      [](auto& s) {
                          // The bike is missing too, yet the bridge's message comes first while a
                          // reconnect is under way.
                          s.reconnectingHue = true;
                          s.hueBusy = true;
                          s.hueConnected = false;
                          s.bikeConnected = false;
                      },
                      {false, false, false},
                      false,
                      Blocker{"Connecting to your Hue Bridge…", SetupItem::bridge}},
        ReadinessCase{"ASavedBikeToWake",
                      [](auto& s) {
                          // Same readiness as with no bike at all; the saved name only changes the
                          // text.
                          s.bikeConnected = false;
                          s.savedBike = QStringLiteral("KICKR");
                      },
                      {false, true, true},
                      false,
                      Blocker{"Pedal to wake KICKR", SetupItem::bike}},
        ReadinessCase{"NoBike",
                      [](auto& s) { s.bikeConnected = false; },
                      {false, true, true},
                      false,
                      Blocker{"Plug in your bike", SetupItem::bike}},
        ReadinessCase{"NoBridgeLeavesTheLampsUnready",
                      [](auto& s) { s.hueConnected = false; },
                      {true, false, false},
                      false,
                      Blocker{"Plug in your Hue Bridge", SetupItem::bridge}},
        ReadinessCase{"NoLamps",
                      [](auto& s) { s.hasSelection = false; },
                      {true, true, false},
                      false,
                      Blocker{"Pick your lamps", SetupItem::lamps}},
        ReadinessCase{"AnAreaTheInventoryLacks",
                      [](auto& s) { s.hasArea = false; },
                      {true, true, false},
                      false,
                      Blocker{"Pick your lamps", SetupItem::lamps}},
        ReadinessCase{"BadSettings",
                      [](auto& s) { s.settingsValid = false; },
                      {true, true, true},
                      false,
                      Blocker{"Fix your watt range", std::nullopt}},
        ReadinessCase{"StalePower",
                      [](auto& s) { s.freshPower = false; },
                      {true, true, true},
                      false,
                      Blocker{"Pedal to wake your bike", std::nullopt}},
        // Nothing blocks, yet no second session starts: these are not the player's to fix.
        ReadinessCase{
            "ASessionRuns", [](auto& s) { s.phase = SessionPhase::running; }, {true, true, true}, false, std::nullopt},
        ReadinessCase{"Quitting", [](auto& s) { s.quitting = true; }, {true, true, true}, false, std::nullopt},
        ReadinessCase{"TheBridgeIsBusy", [](auto& s) { s.hueBusy = true; }, {true, true, true}, false, std::nullopt}),
    [](const testing::TestParamInfo<ReadinessCase>& info) { return info.param.name; });

TEST(Readiness, FirstNotReadyFollowsTheSocketOrder)
{
    // The same state loses one item after another, from the last to the first. Each newly missing
    // item must take over from those already missing, which proves the order and not just that a
    // gap is found.
    Readiness::Snapshot state = ready();
    EXPECT_EQ(Readiness::of(state).firstNotReady(), std::nullopt);
    state.hasSelection = false;
    EXPECT_EQ(Readiness::of(state).firstNotReady(), SetupItem::lamps);
    state.hueConnected = false;
    EXPECT_EQ(Readiness::of(state).firstNotReady(), SetupItem::bridge);
    state.bikeConnected = false;
    EXPECT_EQ(Readiness::of(state).firstNotReady(), SetupItem::bike);
}
