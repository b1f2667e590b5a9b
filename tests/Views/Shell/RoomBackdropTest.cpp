#include "Views/Shell/RoomBackdrop.h"
#include "Views/ViewClock.h"

#include "support/ManualClock.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The glow's centre: horizontally centred, 22 % down.
constexpr QPoint lampPoint(160, 53);
constexpr QPoint cornerPoint(4, 4);

int luminance(QRgb pixel)
{
    return qGray(pixel);
}

class RoomBackdropTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(320, 240);
        window.setColor(Qt::magenta); // shows through wherever the backdrop fails to cover
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++frames; }, Qt::DirectConnection);
    }

    RoomBackdrop& show(bool hasPoof = false, double poofAt = 0)
    {
        backdrop = new RoomBackdrop(window.contentItem());
        backdrop->setSize(QSizeF(320, 240));
        backdrop->setClock(&viewClock);
        backdrop->setHasPoof(hasPoof);
        backdrop->setPoofAt(poofAt);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return *backdrop;
    }

    // The picture as drawn at the clock's time now. The frame driver is tested on its own below, on
    // the window's real frames; a grab alone redraws only what was marked for drawing.
    QImage frame()
    {
        backdrop->update();
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    // True when no frame at all is drawn for `milliseconds` after the ones already asked for.
    bool staysStill(int milliseconds = 400)
    {
        QTest::qWait(100); // a frame already asked for may still come
        const int before = frames;
        QTest::qWait(milliseconds);
        return frames == before;
    }

    ManualClock clock;
    ViewClock viewClock{clock};
    QQuickWindow window;
    RoomBackdrop* backdrop = nullptr;
    std::atomic<int> frames = 0;
};

} // namespace

TEST_F(RoomBackdropTest, GetsBrighterAsTheLightRises)
{
    auto& room = show();
    int lastLamp = -1;
    int lastCorner = -1;
    for (double b : {0.0, 0.12, 0.5, 1.0}) {
        room.setBrightness(b);
        clock.advance(RoomBackdrop::glideSeconds);
        const QImage picture = frame();
        EXPECT_NE(picture.pixel(cornerPoint), QColor(Qt::magenta).rgb());
        EXPECT_GT(luminance(picture.pixel(lampPoint)), lastLamp) << b;
        EXPECT_GT(luminance(picture.pixel(cornerPoint)), lastCorner) << b;
        lastLamp = luminance(picture.pixel(lampPoint));
        lastCorner = luminance(picture.pixel(cornerPoint));
    }
    // The lamp's spot is warm: more red than blue.
    const QColor lit = frame().pixelColor(lampPoint);
    EXPECT_GT(lit.red(), lit.blue() + 30);
}

TEST_F(RoomBackdropTest, ShowsOutOfRangeBrightnessAtItsBound)
{
    auto& room = show();
    room.setBrightness(1);
    clock.advance(1);
    const QImage full = frame();
    room.setBrightness(0);
    clock.advance(1);
    const QImage dark = frame();

    room.setBrightness(7);
    clock.advance(1);
    EXPECT_EQ(frame(), full);
    room.setBrightness(-3);
    clock.advance(1);
    EXPECT_EQ(frame(), dark);
    room.setBrightness(std::nan(""));
    clock.advance(1);
    EXPECT_EQ(frame(), dark);
}

TEST_F(RoomBackdropTest, GlidesToANewBrightnessInAShortLinearStep)
{
    auto& room = show();
    const int dark = luminance(frame().pixel(lampPoint));
    room.setBrightness(1);
    clock.advance(RoomBackdrop::glideSeconds / 2);
    const int halfway = luminance(frame().pixel(lampPoint));
    clock.advance(RoomBackdrop::glideSeconds / 2);
    const int lit = luminance(frame().pixel(lampPoint));
    EXPECT_LT(dark, halfway);
    EXPECT_LT(halfway, lit);
}

TEST_F(RoomBackdropTest, FlashesWhiteAtTheBlowOutAndFadesInHalfASecond)
{
    auto& room = show();
    room.setBrightness(0.5);
    clock.advance(1);
    const QImage still = frame();

    room.setPoofAt(clock.now());
    room.setHasPoof(true);
    const QImage flash = frame();
    // White at 0.35 over the room: each channel moves 35 % of the way to 255.
    for (QPoint at : {lampPoint, cornerPoint}) {
        const QColor before = still.pixelColor(at);
        const QColor after = flash.pixelColor(at);
        EXPECT_NEAR(after.red(), before.red() + 0.35 * (255 - before.red()), 3);
        EXPECT_NEAR(after.blue(), before.blue() + 0.35 * (255 - before.blue()), 3);
    }

    clock.advance(0.25);
    const QColor half = frame().pixelColor(cornerPoint);
    const QColor before = still.pixelColor(cornerPoint);
    EXPECT_NEAR(half.blue(), before.blue() + 0.175 * (255 - before.blue()), 3);

    clock.advance(0.26);
    EXPECT_EQ(frame(), still);
}

TEST_F(RoomBackdropTest, ReduceMotionShowsNoFlash)
{
    auto& room = show();
    room.setReduceMotion(true);
    clock.advance(1);
    const QImage still = frame();
    room.setPoofAt(clock.now());
    room.setHasPoof(true);
    EXPECT_EQ(frame(), still);
    EXPECT_TRUE(staysStill());
}

TEST_F(RoomBackdropTest, AsksForFramesDuringTheFlashAndNoneOnceItFaded)
{
    auto& room = show();
    clock.advance(1);
    ASSERT_TRUE(staysStill()) << "a still room draws nothing";

    room.setPoofAt(clock.now());
    room.setHasPoof(true);
    // Time stands still on the manual clock, so the flash stays live and frames keep coming.
    const int start = frames;
    QTRY_VERIFY_WITH_TIMEOUT(frames >= start + 5, 10000);

    clock.advance(1.0);
    EXPECT_TRUE(staysStill()) << "frames still drawn 1 s after the blow-out";
    EXPECT_TRUE(room.hasPoof()); // the controller clears the blow-out, not the backdrop
}

TEST_F(RoomBackdropTest, AsksForAtMostSixtyFramesASecond)
{
    auto& room = show();
    room.setPoofAt(clock.now());
    room.setHasPoof(true);
    QTest::qWait(100);
    // A busy machine only draws fewer frames; the pace never lets it draw more.
    QElapsedTimer elapsed;
    elapsed.start();
    const int start = frames;
    QTest::qWait(600);
    const int drawn = frames - start;
    EXPECT_LE(drawn, 60.0 * double(elapsed.elapsed()) / 1000.0 + 2);
    EXPECT_GT(drawn, 0);
}

TEST_F(RoomBackdropTest, BuiltLongAfterTheBlowOutStartsStill)
{
    show(true, clock.now() - 2.0);
    EXPECT_TRUE(staysStill());
}

TEST_F(RoomBackdropTest, StopsAskingOnceABrightnessGlideEnds)
{
    auto& room = show();
    clock.advance(1);
    ASSERT_TRUE(staysStill());
    room.setBrightness(0.8);
    const int start = frames;
    QTRY_VERIFY_WITH_TIMEOUT(frames >= start + 3, 10000);
    clock.advance(RoomBackdrop::glideSeconds);
    EXPECT_TRUE(staysStill());
}

TEST(RoomBackdrop, FlashOpacityRule)
{
    EXPECT_DOUBLE_EQ(RoomBackdrop::flashOpacity(0), 0.35);
    EXPECT_DOUBLE_EQ(RoomBackdrop::flashOpacity(0.25), 0.175);
    EXPECT_DOUBLE_EQ(RoomBackdrop::flashOpacity(0.5), 0);
    EXPECT_DOUBLE_EQ(RoomBackdrop::flashOpacity(0.6), 0);
    // A blow-out stamped a moment ahead of the drawing clock is no brighter than at its start.
    EXPECT_DOUBLE_EQ(RoomBackdrop::flashOpacity(-1), 0.35);
}

// Where the scene graph draws geometry the room is coloured at the corners of a mesh from
// roomColour(); it must be the colour the painter gives the picture there, across the whole room and
// the whole range of light (inside the glow's focal circle, the glow's stops, the vignette, the corners).
TEST(RoomBackdrop, MeshColoursAreThePaintedRoomsColours)
{
    const QSizeF size(1100, 820);
    const QPointF lamp(550, 180.4);
    // (The painter leaves one dark pixel on the focal point itself; the points stay off it.)
    const QList<QPointF> points{lamp + QPointF(3, 2),
                                lamp + QPointF(12, 0),
                                lamp + QPointF(0, 150),
                                lamp + QPointF(-300, 200),
                                {550, 410},
                                {0, 0},
                                {1099, 819},
                                {80, 700},
                                {1000, 60}};
    for (double b : {0.0, 0.12, 0.5, 1.0}) {
        const QImage picture = RoomBackdrop::roomPicture(b, size, 1);
        for (const QPointF& at : points) {
            const QColor painted = picture.pixelColor(at.toPoint());
            const QColor meshed = RoomBackdrop::roomColour(b, size, at);
            EXPECT_NEAR(meshed.red(), painted.red(), 2) << b << " at " << at.x() << "," << at.y();
            EXPECT_NEAR(meshed.green(), painted.green(), 2) << b << " at " << at.x() << "," << at.y();
            EXPECT_NEAR(meshed.blue(), painted.blue(), 2) << b << " at " << at.x() << "," << at.y();
        }
    }
}
