/*
 * Tests the pacing, retry and stop rules of RoadFeelDelivery without a clock or a Bluetooth link:
 * the current time is passed in as a number of seconds. A test sets the wanted command with
 * request(), asks nextWrite() whether something is due, and reports the result of a write with
 * response through acknowledge(). A write without response needs no report. Much of the timing is
 * checked by polling every 0.01 s and looking at the times at which writes came out.
 */
#include "Connections/RoadFeel/RoadFeelDelivery.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Command = RoadFeelDelivery::Command;

// Polls nextWrite every `step` seconds from `from` to `to` and gives the times of the writes; writes
// with response are answered at once with the next of `results` (true when it runs out).
std::vector<double> writes(RoadFeelDelivery& delivery, double from, double to, bool withResponse,
                           std::vector<bool> results = {}, double step = 0.01)
{
    std::vector<double> times;
    std::size_t answered = 0;
    // Each time is computed from the index, so rounding errors do not add up over thousands of
    // polls. The 1e-9 keeps the end point in: from 0 to 0.5 the last poll is number 50.
    for (int i = 0; from + i * step <= to + 1e-9; ++i) {
        const double now = from + i * step;
        if (delivery.nextWrite(now, withResponse)) {
            times.push_back(now);
            // An unanswered write with response would block the ones after it, so it is answered
            // at the same instant.
            if (withResponse)
                delivery.acknowledge(answered < results.size() ? results[answered++] : true, now);
        }
    }
    return times;
}

// The polls come every 0.01 s, so a write may come up to one poll after its time.
void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // Fatal, so the loop below cannot index past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.011) << "write " << i;
}

TEST(RoadFeelCommand, EqualWhenTheFramesAreEqual)
{
    // Equality goes by the encoded frame: 0.70 and 0.701 come out as the same bytes, while 0.72
    // does not.
    EXPECT_EQ((Command{RattleLevel::warning, 0.70}), (Command{RattleLevel::warning, 0.701}));
    // Off has one frame whatever the strength, so 0.0 and 0.9 are the same stop.
    EXPECT_EQ((Command{RattleLevel::off, 0.0}), (Command{RattleLevel::off, 0.9}));
    EXPECT_NE((Command{RattleLevel::warning, 0.70}), (Command{RattleLevel::warning, 0.72}));
    EXPECT_NE((Command{RattleLevel::warning, 1.0}), (Command{RattleLevel::meltdown, 0.6}));
}

TEST(RoadFeelDelivery, RequestOfTheSameFrameChangesNothing)
{
    RoadFeelDelivery delivery;
    delivery.request(RattleLevel::warning, 0.70);
    ASSERT_TRUE(delivery.nextWrite(10.0, false));
    delivery.request(RattleLevel::warning, 0.701);
    // Still 0.70 and not 0.701: a request with the same frame is dropped whole, without even
    // storing its strength.
    EXPECT_EQ(delivery.desired.strength, 0.70);
    // Half a second after the write nothing is due, as the refresh of a held rattle comes after
    // two seconds.
    EXPECT_FALSE(delivery.nextWrite(10.5, false));

    // Off with another strength is the same stop: owed copies are neither renewed nor cleared.
    delivery.request(RattleLevel::off, 0.0);
    ASSERT_TRUE(delivery.nextWrite(11.0, false));
    // A stop without response owes three copies, and the write above used up one.
    EXPECT_EQ(delivery.stopCopies, 2);
    delivery.request(RattleLevel::off, 0.9);
    EXPECT_EQ(delivery.stopCopies, 2);
}

TEST(RoadFeelDelivery, StrengthIsLimitedAndANonFiniteOneIsZero)
{
    RoadFeelDelivery delivery;
    // NaN fails every ordered comparison, so simple limiting could let it through. It has to end
    // up as zero.
    delivery.request(RattleLevel::meltdown, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(delivery.desired.strength, 0.0);
    EXPECT_EQ(delivery.desired.frame()[10], 5); // the lowest intensity of a level that is not off
    delivery.request(RattleLevel::meltdown, 7.0);
    EXPECT_EQ(delivery.desired.strength, 1.0);
    delivery.request(RattleLevel::warning, -1.0);
    EXPECT_EQ(delivery.desired.strength, 0.0);
}

TEST(RoadFeelDelivery, StopWithoutResponseIsThreeCopiesPacedThenNothing)
{
    RoadFeelDelivery delivery;
    delivery.request(RattleLevel::meltdown, 1.0);
    // One write in half a second, since the frame is unchanged and its refresh is not due yet.
    expectTimes(writes(delivery, 0.0, 0.5, false), {0.0});
    delivery.request(RattleLevel::off, 0.0);
    const std::vector<double> stops = writes(delivery, 1.0, 5.0, false);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_GE(stops[1] - stops[0], 0.15 - 1e-9);
    EXPECT_GE(stops[2] - stops[1], 0.15 - 1e-9);
    // Two gaps of 0.15 s make 0.30 s, and each may run over by one poll of 0.01 s.
    EXPECT_LT(stops[2] - stops[0], 0.32);
    EXPECT_FALSE(delivery.needsStop());
}

TEST(RoadFeelDelivery, HeldRattleIsRefreshedEveryTwoSecondsAndAHeldStopIsNot)
{
    RoadFeelDelivery delivery;
    delivery.request(RattleLevel::warning, 0.5);
    // Every write is confirmed at once, so the refreshes count on from 0 in steps of two seconds.
    // The one due at 8.0 lies outside the polled range.
    expectTimes(writes(delivery, 0.0, 6.5, true), {0.0, 2.0, 4.0, 6.0});
    delivery.request(RattleLevel::off, 0.0);
    expectTimes(writes(delivery, 7.0, 20.0, true), {7.0});
    EXPECT_EQ(delivery.stopCopies, 0); // the first confirmed copy ends the stop
}

TEST(RoadFeelDelivery, RattleBacksOffAfterFailuresAndGivesUpAfterTheThird)
{
    RoadFeelDelivery delivery;
    delivery.request(RattleLevel::meltdown, 0.8);
    // With back-offs of 0.2 s and 0.4 s the tries fall near 0, 0.2 and 0.6. After the third
    // failure the remaining nine seconds of polling bring nothing.
    const std::vector<double> tries = writes(delivery, 0.0, 10.0, true, {false, false, false});
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_NEAR(tries[1] - tries[0], 0.2, 0.011);
    EXPECT_NEAR(tries[2] - tries[1], 0.4, 0.011);
    EXPECT_TRUE(delivery.hasGivenUp());

    // A different request starts over at once.
    delivery.request(RattleLevel::warning, 0.8);
    EXPECT_TRUE(delivery.nextWrite(10.0, true));
}

TEST(RoadFeelDelivery, StopIsRetriedPastThreeFailuresWithACappedBackOff)
{
    RoadFeelDelivery delivery;
    delivery.request(RattleLevel::meltdown, 0.8);
    // A rattle is delivered first, so the stop that follows has something to end.
    ASSERT_TRUE(delivery.nextWrite(0.0, true));
    delivery.acknowledge(true, 0.0);
    delivery.request(RattleLevel::off, 0.0);
    // Twenty failures, after which writes() answers with success. The stop therefore goes through
    // at the 21st try.
    std::vector<bool> results(20, false);
    const std::vector<double> tries = writes(delivery, 1.0, 60.0, true, results);
    ASSERT_GT(tries.size(), 20u); // kept trying after the twentieth failure, and the 21st went through
    // Checks the cap over all gaps. The waits begin at 0.2 s and 0.4 s as for a rattle, but may
    // not grow beyond maximumBackOff.
    for (std::size_t i = 1; i < tries.size(); ++i)
        EXPECT_LE(tries[i] - tries[i - 1], RoadFeelDelivery::maximumBackOff + 0.011) << i;
    EXPECT_NEAR(tries[1] - tries[0], 0.2, 0.011);
    EXPECT_NEAR(tries[2] - tries[1], 0.4, 0.011);
    EXPECT_FALSE(delivery.needsStop());
}

TEST(RoadFeelDelivery, OneWriteWithResponseAtATimeAndStrayResultsChangeNothing)
{
    RoadFeelDelivery delivery;
    // A result that belongs to no write must not count as a failure or start a back-off.
    delivery.acknowledge(false, 1.0); // nothing in flight
    EXPECT_EQ(delivery.failures, 0);
    EXPECT_EQ(delivery.retryAfter, 0.0);

    delivery.request(RattleLevel::warning, 0.5);
    ASSERT_TRUE(delivery.nextWrite(1.0, true));
    delivery.request(RattleLevel::meltdown, 0.5);
    // The new request differs from the one in flight but has to wait, as its result could not be
    // told apart from that of the first.
    EXPECT_FALSE(delivery.nextWrite(1.1, true));
    EXPECT_TRUE(delivery.needsStop());
    delivery.acknowledge(true, 1.2);
    // The confirmation belongs to the command that was written, warning, although the wanted one
    // has since become meltdown.
    EXPECT_EQ(delivery.delivered.level, RattleLevel::warning);
    // The delivery time is that of the confirmation, 1.2, not of the write at 1.0.
    EXPECT_EQ(delivery.lastDelivery, 1.2);
    // Asked at the very moment of the confirmation: a changed command goes out without further
    // delay.
    const std::optional<Command> next = delivery.nextWrite(1.2, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->level, RattleLevel::meltdown);
}

} // namespace

namespace {

// What the link asks of a delivery by name: start over owing a stop, retry at once, is a stop still tried.
TEST(RoadFeelDelivery, StartingWithAStopOwesItsCopiesAndRetryNowForgetsTheBackOff)
{
    RoadFeelDelivery delivery;
    delivery.request(RattleLevel::meltdown, 1.0);
    for (int i = 0; i < int(RoadFeelDelivery::failuresBeforeGivingUp); ++i) {
        // Tries five seconds apart are well past the back-offs of 0.2 s and 0.4 s, so each one is
        // allowed.
        ASSERT_TRUE(delivery.nextWrite(10.0 + i * 5.0, true));
        delivery.acknowledge(false, 10.0 + i * 5.0);
    }
    EXPECT_TRUE(delivery.hasGivenUp());
    EXPECT_FALSE(delivery.isTryingToStop()) << "given up after the limit of failures";

    delivery.startWithAStop();
    // A default command compares equal to the wanted one, so the rattle requested earlier is
    // forgotten.
    EXPECT_EQ(delivery.desired, Command{});
    EXPECT_EQ(delivery.stopCopies, RoadFeelDelivery::stopCopiesOwed);
    EXPECT_TRUE(delivery.isTryingToStop());
    // Half a second holds all the copies: at 0.15 s apart, three of them fall near 30.0, 30.15 and
    // 30.30.
    EXPECT_EQ(writes(delivery, 30.0, 30.5, false).size(), std::size_t(RoadFeelDelivery::stopCopiesOwed));

    delivery.request(RattleLevel::warning, 0.5);
    ASSERT_TRUE(delivery.nextWrite(40.0, true));
    delivery.acknowledge(false, 40.0);
    // The first failure at 40.0 blocks writes for about 0.2 s, so 40.01 is too early.
    EXPECT_FALSE(delivery.nextWrite(40.01, true)) << "backing off";
    delivery.retryNow();
    EXPECT_EQ(delivery.failures, 0);
    // The same instant that was refused a moment ago is now accepted, so the waiting time is gone
    // along with the failure count.
    EXPECT_TRUE(delivery.nextWrite(40.01, true));
}

} // namespace
