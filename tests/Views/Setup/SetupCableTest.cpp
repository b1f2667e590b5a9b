/*
 * These tests compare grabbed frames and reported values of the setup cable and the pairing ring
 * at chosen moments of a manual clock. The fixture's window holds the items, and they read time
 * through a ViewClock over that clock, so nothing moves until a test advances it. This makes exact
 * image comparison possible.
 */
#include "Views/Setup/SetupCable.h"
#include "Views/Setup/PairingRing.h"
#include "Views/ViewClock.h"

#include "support/ManualClock.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SetupDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 140);
        window.setColor(Qt::black);
    }

    // The content item becomes the cable's parent and owns it, so no test deletes it. The check on
    // exposure is an EXPECT because a method that returns a value can't use ASSERT.
    SetupCable& showCable(bool live, bool reduceMotion)
    {
        cable = new SetupCable(window.contentItem());
        cable->setSize(QSizeF(300, 30));
        cable->setClock(&viewClock);
        cable->setLive(live);
        cable->setReduceMotion(reduceMotion);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return *cable;
    }

    QImage frame(QQuickItem& item)
    {
        // The update marks the item for repainting, since moving the manual clock alone does not.
        // The crop starts at the window's corner, where the items sit.
        item.update();
        return window.grabWindow().copy(0, 0, int(item.width()), int(item.height()));
    }

    static int brightPixels(const QImage& image)
    {
        // Over the black window only the live dashes pass a green value of 150; the dead cable's
        // faint grey stays below it.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGreen(image.pixel(x, y)) > 150;
        return count;
    }

    // The clocks are declared before the window, so they are destroyed after it and its items.
    ManualClock clock{5000.0};
    ViewClock viewClock{clock};
    QQuickWindow window;
    SetupCable* cable = nullptr;
};

} // namespace

TEST(SetupCable, DashPhaseFallsFortyPointsASecondAndStandsStillUnderReduceMotion)
{
    EXPECT_DOUBLE_EQ(SetupCable::dashPhase(0, false), 0);
    // 2.5 s at 40 points a second is 100 points, negative because the phase falls.
    EXPECT_DOUBLE_EQ(SetupCable::dashPhase(2.5, false), -100);
    EXPECT_DOUBLE_EQ(SetupCable::dashPhase(2.5, true), 0);
}

TEST_F(SetupDrawingTest, TheDashesMoveWithTime)
{
    SetupCable& wire = showCable(true, false);
    EXPECT_TRUE(wire.flowing());
    const QImage before = frame(wire);
    EXPECT_GT(brightPixels(before), 0) << "a live cable carries bright green dashes";
    // 0.1 s moves the dashes 4 points: the picture changes, and a whole period (18 points) later
    // it is the same again.
    clock.advance(0.1);
    const QImage moved = frame(wire);
    EXPECT_NE(moved, before);
    // Together with the first step this is 0.45 s, and 0.45 x 40 = 18 points.
    clock.advance(0.35);
    EXPECT_EQ(frame(wire), before);
}

TEST_F(SetupDrawingTest, UnderReduceMotionTheDashesStandStillAndNoFramesAreAsked)
{
    SetupCable& wire = showCable(true, true);
    EXPECT_FALSE(wire.flowing());
    const QImage before = frame(wire);
    EXPECT_GT(brightPixels(before), 0) << "the current still shows, as a still dashed line";
    clock.advance(0.1);
    EXPECT_EQ(frame(wire), before);

    wire.setReduceMotion(false);
    EXPECT_TRUE(wire.flowing());
}

TEST_F(SetupDrawingTest, ADeadCableIsAFaintGreyCurveAndAsksForNoFrames)
{
    SetupCable& wire = showCable(false, false);
    EXPECT_FALSE(wire.flowing());
    const QImage dead = frame(wire);
    EXPECT_EQ(brightPixels(dead), 0);
    clock.advance(0.1);
    EXPECT_EQ(frame(wire), dead);

    wire.setLive(true);
    EXPECT_TRUE(wire.flowing());
    EXPECT_GT(brightPixels(frame(wire)), 0);
}

TEST_F(SetupDrawingTest, RingCountsToItsUptimeAndSlowsUnderReduceMotion)
{
    auto* ring = new PairingRing(window.contentItem());
    ring->setSize(QSizeF(PairingRing::side, PairingRing::side));
    ring->setClock(&viewClock);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The end is a moment on the clock, not a duration: after 30 s, 60 are left. Another 120 s
    // passes it by 60 s, and the figure must stop at 0 and not go negative.
    ring->setUntil(clock.now() + 90);
    EXPECT_EQ(ring->shownSeconds(), 90);
    clock.advance(30);
    // The figure follows the ring's own frames, which come on the controller's ticks.
    emit viewClock.ticked();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring->shownSeconds() == 60; }, 5000)) << ring->shownSeconds();
    clock.advance(120);
    emit viewClock.ticked();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring->shownSeconds() == 0; }, 5000)) << ring->shownSeconds();

    EXPECT_EQ(ring->frameInterval(), PairingRing::frameMilliseconds);
    ring->setReduceMotion(true);
    EXPECT_EQ(ring->frameInterval(), PairingRing::reducedFrameMilliseconds);
    // Under reduced motion the pulse keeps its natural size at any time.
    EXPECT_DOUBLE_EQ(PairingRing::pulseScale(0.3, true), 1.0);
    EXPECT_NE(PairingRing::pulseScale(0.3, false), 1.0);
}
