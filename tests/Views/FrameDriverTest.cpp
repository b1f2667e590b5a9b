#include "Views/FrameDriver.h"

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

} // namespace
