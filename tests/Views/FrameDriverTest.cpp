#include "Views/FrameDriver.h"

#include "Views/ViewClock.h"
#include "support/ManualClock.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// An item that draws a new picture on every frame its driver gives it, in a window that counts frames.
class FrameDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(100, 100);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++frames; }, Qt::DirectConnection);
        item = new QQuickItem(window.contentItem());
        item->setFlag(QQuickItem::ItemHasContents);
        driver = new FrameDriver(*item, 17);
        QObject::connect(driver, &FrameDriver::frame, item, [this] {
            ++driven;
            item->update();
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { delete driver; }

    // No frame for 300 ms once the ones already asked for are in.
    bool staysStill()
    {
        QTest::qWait(150);
        const int before = frames;
        QTest::qWait(300);
        return frames == before;
    }

    QQuickWindow window;
    QQuickItem* item = nullptr;
    FrameDriver* driver = nullptr;
    std::atomic<int> frames = 0;
    int driven = 0;
};

TEST_F(FrameDriverTest, DrivesFramesOnlyWhileStartedAndVisibleInAWindow)
{
    QSignalSpy running(driver, &FrameDriver::runningChanged);
    EXPECT_FALSE(driver->running());
    driver->start();
    EXPECT_TRUE(driver->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return driven > 3; }, 5000));

    item->setVisible(false);
    EXPECT_FALSE(driver->running());
    EXPECT_TRUE(staysStill());
    item->setVisible(true);
    EXPECT_TRUE(driver->running());
    const int shown = driven;
    ASSERT_TRUE(QTest::qWaitFor([&] { return driven > shown + 3; }, 5000)) << "frames again once shown";

    item->setParentItem(nullptr);
    EXPECT_FALSE(driver->running()) << "out of its window";
    item->setParentItem(window.contentItem());
    EXPECT_TRUE(driver->running());

    driver->stop();
    EXPECT_FALSE(driver->running());
    EXPECT_TRUE(staysStill());
    EXPECT_EQ(running.count(), 6);
}

TEST_F(FrameDriverTest, AFrameAfterAWaitComesOnceShownOrNot)
{
    item->setVisible(false);
    driver->frameAfter(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return driven == 1; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(driven, 1);

    driver->frameAfter(20);
    driver->stop();
    QTest::qWait(100);
    EXPECT_EQ(driven, 1) << "stop() drops the frame asked for";
}

// On the controller's ticks: one frame() per tick while started and shown, and the window draws one
// frame for it; a spacing longer than the ticks takes only some of them, counted on the ticks' clock.
TEST_F(FrameDriverTest, OnTicksGivesOneFramePerTickAndTheWindowDrawsOne)
{
    ManualClock clock;
    ViewClock ticks(clock);
    driver->setTicks(&ticks);
    const auto tick = [&] {
        clock.advance(0.04);
        emit ticks.ticked();
    };
    // Waits for the frame a tick asked for, then makes sure no second one follows.
    const auto drawnOnce = [&](int before) {
        return QTest::qWaitFor([&] { return frames > before; }, 5000) && staysStill() && frames == before + 1;
    };
    EXPECT_TRUE(staysStill());

    tick();
    EXPECT_EQ(driven, 0) << "not started";
    driver->start();
    EXPECT_TRUE(staysStill()) << "started, but nothing asked for before the next tick";
    for (int i = 1; i <= 3; ++i) {
        const int before = frames;
        tick();
        EXPECT_EQ(driven, i);
        EXPECT_TRUE(drawnOnce(before)) << "tick " << i;
    }

    item->setVisible(false);
    tick();
    EXPECT_EQ(driven, 3) << "hidden";
    item->setVisible(true);

    // Once a second, as the pairing ring under reduce motion: the 25th tick after the last frame.
    driver->setSpacing(1000);
    tick();
    EXPECT_EQ(driven, 4);
    for (int i = 0; i < 24; ++i)
        tick();
    EXPECT_EQ(driven, 4);
    tick();
    EXPECT_EQ(driven, 5);

    driver->setSpacing(17);
    driver->stop();
    tick();
    EXPECT_EQ(driven, 5) << "stopped";
    EXPECT_TRUE(staysStill());

    // Without ticks again, the window's frames pace it.
    driver->setTicks(nullptr);
    driver->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driven > 8; }, 5000));
}

} // namespace
