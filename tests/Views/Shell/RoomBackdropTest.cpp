#include "Views/Shell/RoomBackdrop.h"
#include "Views/Shell/RoomBackdropNode.h"
#include "Views/ViewClock.h"

#include "support/ManualClock.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>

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
    // Each tick draws the flash as it fades.
    const int start = frames;
    for (int i = 0; i < 5; ++i) {
        const int before = frames;
        clock.advance(0.04);
        emit viewClock.ticked();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frames > before; }, 5000)) << "tick " << i;
    }
    EXPECT_GE(frames, start + 5);

    clock.advance(0.8);
    emit viewClock.ticked(); // the tick that finds the flash gone draws the still room
    EXPECT_TRUE(staysStill());
    emit viewClock.ticked();
    EXPECT_TRUE(staysStill()) << "frames still drawn 1 s after the blow-out";
    EXPECT_TRUE(room.hasPoof()); // the controller clears the blow-out, not the backdrop
}

// With the controller's clock the backdrop steps on its ticks and on nothing else: the window draws at
// most one frame per tick of the flash, and none between ticks, however long the flash stays live.
TEST_F(RoomBackdropTest, DrawsAtMostOneFramePerTick)
{
    auto& room = show();
    room.setPoofAt(clock.now());
    room.setHasPoof(true);
    EXPECT_TRUE(staysStill()) << "between ticks";
    const int start = frames;
    const int ticks = 10;
    for (int i = 0; i < ticks; ++i) {
        clock.advance(0.04);
        emit viewClock.ticked();
        QTest::qWait(50);
    }
    QTest::qWait(150);
    const int drawn = frames - start;
    EXPECT_LE(drawn, ticks);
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
    clock.advance(RoomBackdrop::glideSeconds / 2);
    const int start = frames;
    emit viewClock.ticked();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames > start; }, 5000)) << "halfway, on the tick";
    clock.advance(RoomBackdrop::glideSeconds / 2);
    emit viewClock.ticked(); // the glide's end, drawn once
    EXPECT_TRUE(staysStill());
    const int still = frames;
    emit viewClock.ticked();
    emit viewClock.ticked();
    QTest::qWait(200);
    EXPECT_EQ(frames, still) << "ticks after the glide draw nothing";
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

// The mesh's lines are denser around the lamp, where the glow is steepest, and sparser away from it:
// the colours the scene graph blends between its corners must stay within two levels of the painted
// room everywhere, in the middle of every triangle and along its edges, for any light and window.
TEST(RoomBackdrop, MeshLinesKeepTheBlendedRoomCloseToThePaintedOne)
{
    const auto corner = [](double b, QSizeF size, QPointF at) {
        const QColor c = RoomBackdrop::roomColour(b, size, at);
        return std::array<double, 3>{double(c.red()), double(c.green()), double(c.blue())};
    };
    for (const QSizeF size : {QSizeF(1100, 820), QSizeF(640, 480), QSizeF(2560, 1440)}) {
        const QPointF lamp = RoomBackdrop::lampPoint(size);
        const QList<double> xs = RoomBackdropNode::meshLines(size.width(), lamp.x());
        const QList<double> ys = RoomBackdropNode::meshLines(size.height(), lamp.y());
        for (const QList<double>& lines : {xs, ys}) {
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(lines.first(), 0);
            for (qsizetype i = 1; i < lines.size(); ++i)
                ASSERT_GT(lines[i], lines[i - 1]);
        }
        EXPECT_EQ(xs.last(), size.width());
        EXPECT_EQ(ys.last(), size.height());
        double worst = 0;
        QPointF worstAt;
        for (double b : {0.0, 0.12, 0.5, 1.0})
            for (qsizetype row = 0; row + 1 < ys.size(); ++row)
                for (qsizetype column = 0; column + 1 < xs.size(); ++column) {
                    const QPointF a(xs[column], ys[row]), right(xs[column + 1], ys[row]),
                        below(xs[column], ys[row + 1]), across(xs[column + 1], ys[row + 1]);
                    // Each cell is two triangles: its top left with the two corners beside, its bottom right
                    // with the same two.
                    for (const auto& triangle : {std::array{a, right, below}, std::array{across, right, below}}) {
                        std::array<std::array<double, 3>, 3> colours;
                        for (int k = 0; k < 3; ++k)
                            colours[k] = corner(b, size, triangle[k]);
                        const std::array<std::array<double, 3>, 4> weights{
                            {{1 / 3., 1 / 3., 1 / 3.}, {0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}}};
                        for (const auto& w : weights) {
                            const QPointF at = triangle[0] * w[0] + triangle[1] * w[1] + triangle[2] * w[2];
                            const auto exact = corner(b, size, at);
                            for (int channel = 0; channel < 3; ++channel) {
                                const double blended = w[0] * colours[0][channel] + w[1] * colours[1][channel] +
                                                       w[2] * colours[2][channel];
                                if (std::abs(blended - exact[channel]) > worst) {
                                    worst = std::abs(blended - exact[channel]);
                                    worstAt = at;
                                }
                            }
                        }
                    }
                }
        EXPECT_LE(worst, 2.0) << size.width() << "x" << size.height() << " at " << worstAt.x() << "," << worstAt.y();
    }
    // A room too large for 16-bit vertex indices is split evenly, at most 200 cells a side.
    const QList<double> huge = RoomBackdropNode::meshLines(40000, 8000);
    EXPECT_EQ(huge.size(), 201);
    EXPECT_EQ(huge.last(), 40000);
}
