/*
 * Checks how a trainer link sends pedal rattle and its stop, using a fake Bluetooth central and a
 * clock the tests step themselves. A test connects a fake trainer, makes the central accept,
 * refuse or hold writes, then advances time while calling setRattle() or stopRoadFeel(). It then
 * compares the central's write log, with its times, against the link's delivery state and issue
 * text. The recurring rule is that a stop stays owed after rattle until it is confirmed or its
 * copies are sent, while rattle itself is given up after three failures. Simulated time only moves
 * in run(), runUntil() and the helpers built on them, so the order of those calls matters.
 */
#include "Connections/TrainerConnection/TrainerRig.h"

#include <QCoroTask>

#include <gmock/gmock.h>

using Property = QLowEnergyCharacteristic::PropertyType;

namespace {

// These texts are compared in full with roadFeelIssue(), so a change of wording in the link has to
// be made here too.
const QString rattleRefused =
    "The bike couldn't accept the rattle command. Disable pedal rattle and check the connection.";
const QString stopUnconfirmed = "The bike hasn't confirmed the rattle stop. Check it before starting another app.";
const QString lostBeforeStop = "Bike connection lost before the rattle stop was confirmed. Check the pedals.";

// The QByteArray constructor used here copies the bytes, so the result outlives the local frame.
QByteArray frameOf(RattleLevel level, double strength)
{
    const FECRoadFeel::Frame frame = FECRoadFeel::command(level, strength);
    return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

const QByteArray stopFrame = frameOf(RattleLevel::off, 0.0);

// GoogleTest builds a new fixture object for each test, so no write log, delivery state or clock
// time carries over from one test to the next.
class TrainerRoadFeelTest : public ::testing::Test, public TrainerRig {
protected:
    // A Tacx whose FE-C command characteristic has `command`; connected, its set-up stop gone out.
    void connectTacx(FakeTrainers::Properties command)
    {
        connectTrainer(FakeTrainers::tacx(kickr, "Tacx NEO", command));
        // One second leaves room for the slowest set-up, three stop copies at least 0.15 s apart,
        // so none of them falls into a later measurement.
        run(1.0, 0.05);
    }
    // The main loop: setRattle() every 0.04 s.
    void ride(double seconds, RattleLevel level, double strength = 1.0)
    {
        run(seconds, 0.04, [&] { link.setRattle(level, strength); });
    }
    // Times of the writes of `frame` since `from`, relative to `from`.
    std::vector<double> timesOf(const QByteArray& frame, double from) const
    {
        // Whole frames are compared, so the same level at another strength doesn't count. A write
        // made at exactly `from` does count and gives 0.0, which is why tests read the clock just
        // before they act.
        std::vector<double> times;
        for (const FakeBleCentral::Write& w : central->writes()) {
            if (w.value == frame && w.time >= from)
                times.push_back(w.time - from);
        }
        return times;
    }
};

TEST_F(TrainerRoadFeelTest, ChannelSetUpStopsThePedalsBeforeAnyRattle)
{
    connectTrainer(FakeTrainers::tacx(kickr, "Tacx NEO"));
    EXPECT_TRUE(link.roadFeelAvailable());
    // Exactly one write: with responses a single confirmed stop is enough, and no copies follow
    // it.
    ASSERT_EQ(central->writes().size(), 1);
    EXPECT_EQ(central->writes()[0].value, stopFrame);
    EXPECT_EQ(central->writes()[0].type, BleWriteType::withResponse);
    EXPECT_TRUE(central->isNotifying(kickr, RoadFeelChannel::fecNotify));
    EXPECT_FALSE(link.hasPendingRoadFeel());

    // Responses are only logged: they neither confirm nor fail anything.
    central->notify(kickr, RoadFeelChannel::fecNotify, QByteArray::fromHex("a4094f"));
    settle();
    EXPECT_EQ(central->writes().size(), 1);
    EXPECT_FALSE(link.roadFeelIssue());
}

TEST_F(TrainerRoadFeelTest, CommandCharacteristicWithBothWriteTypesIsWrittenWithResponse)
{
    connectTacx(Property::Write | Property::WriteNoResponse);
    ASSERT_FALSE(central->writes().isEmpty());
    // The first write is the set-up stop, so this shows the choice is already made before any
    // rattle is asked for.
    EXPECT_EQ(central->writes()[0].type, BleWriteType::withResponse);
}

TEST_F(TrainerRoadFeelTest, WithoutResponseStopsAreThreeCopiesAndRattleIsRefreshed)
{
    // Taken before connecting, because the first stop copy goes out during the set-up.
    const double start = clock.now();
    connectTrainer(FakeTrainers::tacx(kickr, "Tacx NEO", Property::WriteNoResponse));
    run(5.0, 0.05); // no ticks: the copies are paced by themselves
    const std::vector<double> setUp = timesOf(stopFrame, start);
    ASSERT_EQ(setUp.size(), 3u);
    // The 1e-9 only absorbs rounding from subtracting two clock times; the gap itself may not be
    // shorter than 0.15 s.
    EXPECT_GE(setUp[1] - setUp[0], 0.15 - 1e-9);
    EXPECT_GE(setUp[2] - setUp[1], 0.15 - 1e-9);
    EXPECT_EQ(central->writes()[0].type, BleWriteType::withoutResponse);

    const double rattle = clock.now();
    ride(6.5, RattleLevel::meltdown);
    const std::vector<double> refreshes = timesOf(frameOf(RattleLevel::meltdown, 1.0), rattle);
    // With a refresh every 2 s, a ride of 6.5 s holds writes at about 0, 2, 4 and 6 s, so four.
    // The gaps may be off by one 0.04 s tick, because a refresh goes out on a setRattle() call.
    ASSERT_EQ(refreshes.size(), 4u);
    for (std::size_t i = 1; i < refreshes.size(); ++i)
        EXPECT_NEAR(refreshes[i] - refreshes[i - 1], 2.0, 0.041);

    const double stop = clock.now();
    ride(5.0, RattleLevel::off);
    const std::vector<double> stops = timesOf(stopFrame, stop);
    // The loop asks for off at every tick for 5 s, yet only three copies go out: repeating the
    // request doesn't start a new set.
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_GE(stops[1] - stops[0], 0.15 - 1e-9);
    EXPECT_GE(stops[2] - stops[1], 0.15 - 1e-9);
    EXPECT_FALSE(link.hasPendingRoadFeel());
}

TEST_F(TrainerRoadFeelTest, FramesThatAreEqualAreNotWrittenTwice)
{
    connectTacx(Property::Write);
    // Empties the log of the set-up stop, so that the count at the end covers rattle alone.
    central->takeWrites();
    link.setRattle(RattleLevel::warning, 0.70);
    settle();
    link.setRattle(RattleLevel::warning, 0.701);
    settle();
    run(1.0, 0.04, [&] { link.setRattle(RattleLevel::warning, 0.701); });
    ASSERT_EQ(central->writes().size(), 1);
    // 0.701 gives the same frame as 0.70, so the later request is dropped altogether and the
    // delivery keeps the strength it was first given.
    EXPECT_EQ(link.rattleDelivery().desired.strength, 0.70);
}

TEST_F(TrainerRoadFeelTest, FailedRattleBacksOffThenGivesUpUntilTheRequestChanges)
{
    connectTacx(Property::Write);
    // Set only after connecting, so the set-up stop has succeeded and each failure below belongs
    // to the rattle.
    central->setWriteReply(FakeBleCentral::WriteReply::fail, "Write not permitted");
    const double start = clock.now();
    ride(5.0, RattleLevel::warning, 0.5);
    const std::vector<double> tries = timesOf(frameOf(RattleLevel::warning, 0.5), start);
    // The waits double: tries at about 0, 0.2 and 0.6 s, then none for the rest of the 5 s
    // although the loop keeps asking for the same rattle.
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_NEAR(tries[1] - tries[0], 0.2, 0.041);
    EXPECT_NEAR(tries[2] - tries[1], 0.4, 0.041);
    EXPECT_EQ(link.roadFeelIssue(), rattleRefused);
    // A refused rattle still leaves a stop owed, even though no try was confirmed.
    EXPECT_TRUE(link.rattleDelivery().needsStop());
    EXPECT_FALSE(link.hasPendingRoadFeel()); // given up: it holds nothing back

    central->setWriteReply(FakeBleCentral::WriteReply::succeed);
    const qsizetype before = central->writes().size();
    // Another level makes a new request, which is written at once instead of staying given up.
    link.setRattle(RattleLevel::meltdown, 0.5);
    settle();
    ASSERT_EQ(central->writes().size(), before + 1);
    EXPECT_FALSE(link.roadFeelIssue()); // cleared by the success
}

TEST_F(TrainerRoadFeelTest, OwedStopIsRetriedWhileTheLinkIsUp)
{
    connectTacx(Property::Write);
    ride(1.0, RattleLevel::meltdown);
    central->setWriteReply(FakeBleCentral::WriteReply::fail, "Write not permitted");
    const double start = clock.now();
    ride(30.0, RattleLevel::off);
    const std::vector<double> tries = timesOf(stopFrame, start);
    // Unlike rattle, a stop has no limit of three tries. It goes on for the whole 30 s, with gaps
    // that grow no further than maximumBackOff; the extra 0.05 s covers the tick on which a retry
    // lands.
    ASSERT_GT(tries.size(), 10u);
    for (std::size_t i = 1; i < tries.size(); ++i)
        EXPECT_LE(tries[i] - tries[i - 1], RoadFeelDelivery::maximumBackOff + 0.05) << i;
    EXPECT_EQ(link.roadFeelIssue(), rattleRefused);

    central->setWriteReply(FakeBleCentral::WriteReply::succeed);
    ride(3.1, RattleLevel::off);
    EXPECT_FALSE(link.rattleDelivery().needsStop());
    EXPECT_FALSE(link.roadFeelIssue());
}

TEST_F(TrainerRoadFeelTest, UnansweredWriteCountsAsAFailureAfterTheWatchdog)
{
    connectTacx(Property::Write);
    central->setWriteReply(FakeBleCentral::WriteReply::hold);
    const double start = clock.now();
    // Ends just before the watchdog would act, so the one write is still waiting for its answer
    // and counts as pending.
    ride(1.99, RattleLevel::warning, 0.5);
    EXPECT_EQ(timesOf(frameOf(RattleLevel::warning, 0.5), start).size(), 1u);
    EXPECT_TRUE(link.hasPendingRoadFeel());
    ride(0.3, RattleLevel::warning, 0.5);
    EXPECT_EQ(link.rattleDelivery().failures, 1);
    const std::vector<double> tries = timesOf(frameOf(RattleLevel::warning, 0.5), start);
    ASSERT_EQ(tries.size(), 2u);
    // The write is abandoned after about 2 s and the first back-off adds 0.2 s, which puts the
    // second try at 2.2 s.
    EXPECT_NEAR(tries[1], 2.2, 0.041);

    // Three lost confirmations give up like three refusals: nothing stays pending for good.
    ride(6.0, RattleLevel::warning, 0.5);
    // The tries fall at about 0, 2.2 and 4.6 s, and the third is abandoned near 6.6 s. The ride
    // has lasted about 8.3 s by now, so all three have run out.
    EXPECT_EQ(link.roadFeelIssue(), rattleRefused);
    EXPECT_FALSE(link.hasPendingRoadFeel());
}

// The central matches answers to writes in order: the first answer after a write the watchdog gave up on
// is that write's, however late, and must not confirm the write after it.
TEST_F(TrainerRoadFeelTest, ALateAnswerToAnAbandonedWriteConfirmsNothingLater)
{
    connectTacx(Property::Write);
    central->setWriteReply(FakeBleCentral::WriteReply::hold);
    // A single tick, just enough to send the meltdown frame. No setRattle() follows, so nothing
    // but the watchdog changes the delivery before the stop.
    ride(0.04, RattleLevel::meltdown);
    const double start = clock.now();
    run(TrainerConnection::writeWatchdog + 0.05, 0.05); // the watchdog gives the meltdown up
    EXPECT_EQ(link.rattleDelivery().failures, 1);
    auto stop = link.stopRoadFeel(1.5);
    settle();
    ASSERT_EQ(central->writes().last().value, stopFrame);
    // The abandoned meltdown still waits for its answer in the central, ahead of the stop.
    // answerWrite() therefore answers the meltdown first.
    ASSERT_EQ(central->heldWrites(), 2);

    central->answerWrite(true); // the meltdown's success, late
    settle();
    EXPECT_TRUE(link.rattleDelivery().needsStop());
    EXPECT_FALSE(stop.isReady());
    central->answerWrite(false); // the trainer refuses the stop
    settle();
    // Still 1 and not 2: the refused stop is counted, the earlier failure of the meltdown no
    // longer is.
    EXPECT_EQ(link.rattleDelivery().failures, 1);
    EXPECT_TRUE(link.rattleDelivery().needsStop());

    // The stop is tried again and, confirmed this time, ends the stop for real.
    central->setWriteReply(FakeBleCentral::WriteReply::succeed);
    // The stop was asked for about 0.05 s after the watchdog and may take 1.5 s. At 1.0 s it is
    // still inside that limit, so being ready here means it was confirmed, not timed out.
    runUntil(start + TrainerConnection::writeWatchdog + 1.0, 0.05);
    EXPECT_TRUE(stop.isReady());
    EXPECT_FALSE(link.rattleDelivery().needsStop());
    EXPECT_EQ(central->writes().last().value, stopFrame);
    EXPECT_FALSE(link.roadFeelIssue());
}

TEST_F(TrainerRoadFeelTest, StopRoadFeelWithoutAChannelReturnsAtOnce)
{
    connectTrainer(FakeTrainers::powerTrainer(kickr, "KICKR"));
    auto stop = link.stopRoadFeel(1.5);
    // Ready without any step of the clock, so a caller with no pedals to stop isn't made to wait.
    EXPECT_TRUE(stop.isReady());
    EXPECT_FALSE(link.roadFeelIssue());
    EXPECT_FALSE(link.hasPendingRoadFeel());
}

TEST_F(TrainerRoadFeelTest, StopRoadFeelEndsOnceTheStopIsConfirmed)
{
    connectTacx(Property::Write);
    ride(1.0, RattleLevel::meltdown);
    auto stop = link.stopRoadFeel(1.5);
    EXPECT_TRUE(link.hasPendingRoadFeel());
    run(0.05, 0.05);
    EXPECT_TRUE(stop.isReady());
    EXPECT_FALSE(link.hasPendingRoadFeel());
    EXPECT_FALSE(link.roadFeelIssue());
    EXPECT_EQ(central->writes().last().value, stopFrame);
}

TEST_F(TrainerRoadFeelTest, StopRoadFeelGivesUpAtItsLimitWhenTheTrainerNeverConfirms)
{
    connectTacx(Property::Write);
    ride(1.0, RattleLevel::meltdown);
    central->setWriteReply(FakeBleCentral::WriteReply::hold);
    const double start = clock.now();
    auto stop = link.stopRoadFeel(1.5);
    // The main loop keeps asking for rattle; while the stop runs it gets a stop.
    run(1.45, 0.04, [&] { link.setRattle(RattleLevel::meltdown, 1.0); });
    EXPECT_FALSE(stop.isReady());
    EXPECT_TRUE(link.hasPendingRoadFeel());
    EXPECT_EQ(central->writes().last().value, stopFrame);
    // The checks at 1.45 s and 1.55 s sit on either side of the 1.5 s limit, so ending early and
    // ending late would both show.
    runUntil(start + 1.55, 0.01);
    EXPECT_TRUE(stop.isReady());
    EXPECT_EQ(link.roadFeelIssue(), stopUnconfirmed);
}

TEST_F(TrainerRoadFeelTest, StopRoadFeelStaysPendingWhenTheLinkDropsWhileItRuns)
{
    connectTacx(Property::Write);
    ride(1.0, RattleLevel::meltdown);
    central->setWriteReply(FakeBleCentral::WriteReply::hold);
    auto stop = link.stopRoadFeel(1.5);
    run(0.2, 0.05);
    central->drop(kickr);
    settle();
    EXPECT_FALSE(link.roadFeelAvailable());
    // The channel is gone but the call still runs, and it keeps road feel pending until its own
    // limit. The 0.2 s before the drop and 1.4 s after it add up to 1.6 s, just past 1.5 s.
    EXPECT_TRUE(link.hasPendingRoadFeel());
    EXPECT_FALSE(stop.isReady());
    run(1.4, 0.05);
    EXPECT_TRUE(stop.isReady());
    EXPECT_FALSE(link.hasPendingRoadFeel());
}

TEST_F(TrainerRoadFeelTest, StopRoadFeelEndsWhenTheCallerCancels)
{
    connectTacx(Property::Write);
    ride(1.0, RattleLevel::meltdown);
    central->setWriteReply(FakeBleCentral::WriteReply::hold);
    CancelToken cancel;
    auto stop = link.stopRoadFeel(1.5, cancel);
    run(0.1, 0.05);
    // Only 0.1 s of the 1.5 s has passed, so the cancel is what ends the wait. The stop was never
    // confirmed, so the issue is reported just as after a timeout.
    cancel.cancel();
    clock.runDue(); // the cancelled wait resumes from the event loop
    EXPECT_TRUE(stop.isReady());
    EXPECT_EQ(link.roadFeelIssue(), stopUnconfirmed);
}

struct LossCase {
    const char* name;
    FakeTrainers::Properties command;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LossCase. Without it, failures would show the parameter as raw bytes.
void PrintTo(const LossCase& c, std::ostream* out)
{
    *out << c.name;
}

class RoadFeelAfterLoss : public TrainerRoadFeelTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(RoadFeelAfterLoss, LossWithRattleOwedIsReportedAndTheReconnectStopsThePedalsFirst)
{
    connectTacx(GetParam().command);
    ride(1.0, RattleLevel::meltdown);
    central->drop(kickr, "Connection lost");
    settle();
    EXPECT_EQ(link.roadFeelIssue(), lostBeforeStop);
    EXPECT_FALSE(link.roadFeelAvailable());
    // With the link down nothing can be sent, so the owed stop is reported as an issue instead of
    // holding anything back.
    EXPECT_FALSE(link.hasPendingRoadFeel());

    run(1.0, 0.05);
    // Clears the log before the trainer comes back, so that the first write found below is the
    // reconnect's own.
    central->takeWrites();
    central->advertise(kickr);
    settle();
    ASSERT_TRUE(link.connectedName());
    run(1.0, 0.05); // the set-up's stop, without ticks
    ASSERT_FALSE(central->writes().isEmpty());
    EXPECT_EQ(central->writes().first().value, stopFrame);
    EXPECT_FALSE(link.rattleDelivery().needsStop());
    // A confirmed stop clears the issue; without responses the last copy of the set-up's stop does.
    EXPECT_FALSE(link.roadFeelIssue());
}

// The last argument turns each case's name into a part of the test name, so names have to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(WriteTypes, RoadFeelAfterLoss,
                         ::testing::Values(LossCase{"WithResponse", Property::Write},
                                           LossCase{"WithoutResponse", Property::WriteNoResponse}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrainerRoadFeelTest, BluetoothOffWithRattleOwedIsReported)
{
    connectTacx(Property::Write);
    ride(0.5, RattleLevel::warning);
    central->setState(BleCentralState::poweredOff);
    settle();
    EXPECT_EQ(link.roadFeelIssue(), lostBeforeStop);
    EXPECT_FALSE(link.roadFeelAvailable());
}

TEST_F(TrainerRoadFeelTest, UnplugStopsTheRattleFirstAndASecondUnplugDoesNothing)
{
    connectTacx(Property::Write);
    ride(1.0, RattleLevel::meltdown);
    central->setWriteReply(FakeBleCentral::WriteReply::hold);
    // Leaves the disconnect's own calls alone in the log, so the check of the first one proves
    // that the stop goes out before the link is cancelled.
    central->takeCalls();
    const double start = clock.now();

    link.disconnect(true, "Pedal to wake your bike");
    EXPECT_TRUE(link.isDisconnecting());
    EXPECT_FALSE(preferences.contains("trainerID")); // erased at once
    ASSERT_FALSE(central->calls().isEmpty());
    EXPECT_EQ(central->calls().first(), "write " + kickr + " 6e40fec3 " + stopFrame.toHex() + " response");

    run(0.5, 0.05);
    // Neither this call nor the reconnect may cut the running stop short or replace the first
    // message, which is checked at the end.
    link.disconnect(false, "Connection canceled. Pedal and try again.");
    link.reconnectSaved();
    EXPECT_FALSE(central->calls().contains("cancel " + kickr));
    EXPECT_EQ(link.connectedName(), "Tacx NEO"); // still up while the stop gets its chance

    runUntil(start + 1.55, 0.05);
    EXPECT_FALSE(link.isDisconnecting());
    EXPECT_TRUE(central->calls().contains("cancel " + kickr));
    EXPECT_EQ(link.status(), "Pedal to wake your bike");
    EXPECT_FALSE(link.connectedName());
    EXPECT_FALSE(link.roadFeelAvailable());
    EXPECT_FALSE(link.hasPendingRoadFeel());
    EXPECT_EQ(link.roadFeelIssue(), stopUnconfirmed);
    // Two calls to disconnect(), one reported disconnect.
    EXPECT_EQ(disconnects, 1);
}

TEST_F(TrainerRoadFeelTest, TrainerLostDuringADisconnectShowsTheLossUntilTheMessage)
{
    connectTacx(Property::Write);
    ride(1.0, RattleLevel::meltdown);
    central->setWriteReply(FakeBleCentral::WriteReply::hold);
    link.disconnect(false, "Connection canceled. Pedal and try again.");
    run(0.2, 0.05);
    central->drop(kickr);
    settle();
    EXPECT_EQ(link.status(), "Bike disconnected");
    // Outlasts the stop's time limit. Only when the disconnect finishes does its message replace
    // the one about the loss.
    run(2.0, 0.05);
    EXPECT_EQ(link.status(), "Connection canceled. Pedal and try again.");
    EXPECT_FALSE(link.isDisconnecting());
}

TEST_F(TrainerRoadFeelTest, DestroyingTheLinkDuringAStopIsSafe)
{
    // A rig of its own on the heap, because the fixture's link lives until the test ends and
    // couldn't be destroyed halfway.
    auto rig = std::make_unique<TrainerRig>();
    rig->connectTrainer(FakeTrainers::tacx(kickr, "Tacx NEO"));
    rig->run(1.0, 0.04, [&] { rig->link.setRattle(RattleLevel::meltdown, 1.0); });
    rig->central->setWriteReply(FakeBleCentral::WriteReply::hold);
    rig->link.disconnect(true, "Pedal to wake your bike");
    // Now both the disconnect and this call are waiting for the held stop when the link goes away.
    auto stop = rig->link.stopRoadFeel(1.5);
    rig->run(0.1, 0.05);
    rig.reset();                          // ASan would catch a resumed coroutine touching the freed link
    QCoreApplication::sendPostedEvents(); // where the ended wait resumes
    EXPECT_TRUE(stop.isReady());
}

} // namespace
