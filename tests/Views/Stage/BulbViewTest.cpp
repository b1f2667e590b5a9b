/*
 * Checks the bulb first through its static rules, fed plain numbers, and then as drawn in a real
 * window whose pixels are read back. The pixel tests take their sample points from the same static
 * geometry, so a change to the measures moves the points along with the picture. Time comes from a
 * manual clock behind the view clock: it stands still until a test advances it, and the bulb looks
 * at it again when the test emits a tick.
 */
#include "Views/Stage/BulbView.h"
#include "Views/ViewClock.h"

#include "support/ManualClock.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BulbViewRules, LevelIsTheClampedBrightnessAndDarkOnceBlown)
{
    EXPECT_EQ(BulbView::level(1.4, false), 1);
    EXPECT_EQ(BulbView::level(-0.2, false), 0);
    EXPECT_EQ(BulbView::level(0.5, false), 0.5);
    EXPECT_EQ(BulbView::level(1, true), 0);
    // NaN fails every ordering comparison, so a plain clamp could pass it on; it has to come out
    // as dark.
    EXPECT_EQ(BulbView::level(std::numeric_limits<double>::quiet_NaN(), false), 0);
}

TEST(BulbViewRules, MovesWhileRattlingOrForTheBlowOutsFirstSecondsOnly)
{
    // The blow-out lasts 1.6 s with the end left out: at 1.59 the bulb still moves, at 1.6 it no
    // longer does.
    EXPECT_TRUE(BulbView::moving(RattleLevel::off, true, 1.59));
    EXPECT_FALSE(BulbView::moving(RattleLevel::off, true, 1.6));
    EXPECT_FALSE(BulbView::moving(RattleLevel::off, false, 0));
    EXPECT_TRUE(BulbView::moving(RattleLevel::warning, false, 0));
    EXPECT_TRUE(BulbView::moving(RattleLevel::meltdown, true, 30));
}

TEST(BulbViewRules, MeasuresAreMultiplesOfTheRadius)
{
    const QSizeF size = BulbView::assemblySize(70, 70);
    EXPECT_DOUBLE_EQ(size.width(), 140);
    EXPECT_DOUBLE_EQ(size.height(), 70 + 29 + 178.5);
    const QRectF glass = BulbView::glassRect(300, 70, 70);
    // The glass is centred in the width, 150 - 70 = 80, and begins 70 + 29 = 99 down, so its 178.5
    // ends where the assembly does, at 277.5.
    EXPECT_EQ(glass, QRectF(80, 99, 140, 178.5));
    // The outline spans the glass area: neck at the top edge, ball at the bottom.
    const QRectF outline = BulbView::bulbPath(glass).boundingRect();
    EXPECT_NEAR(outline.top(), glass.top(), 0.01);
    EXPECT_NEAR(outline.bottom(), glass.bottom(), 0.01);
    EXPECT_NEAR(outline.width(), 140, 0.01);
}

TEST(BulbViewRules, ABrokenFilamentLeavesOutItsFourthArc)
{
    const QRectF rect(0, 0, 110, 135);
    // The coil spans 0.3 to 0.7 of the width, 33 to 77, in six humps of 44 / 6 = 7.33, on a
    // baseline at 0.72 of the height, 97.2.
    const double x0 = 33, d = (77.0 - 33) / 6, y = 0.72 * 135;
    // The fourth hump's top, 6.75 above the baseline in its middle.
    const QPointF fourth(x0 + 3.5 * d, y - 6.75);
    const QPointF third(x0 + 2.5 * d, y - 6.75);
    const auto near = [](const QPainterPath& path, QPointF point) {
        // Walks the path in 2000 steps. The reach of 0.6 is far below the 7.33 between humps, so a
        // neighbour's top can't pass for the one looked for.
        for (double t = 0; t <= 1; t += 0.0005) {
            if (QLineF(path.pointAtPercent(t), point).length() < 0.6)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(near(BulbView::filamentPath(rect, false), fourth));
    EXPECT_FALSE(near(BulbView::filamentPath(rect, true), fourth));
    EXPECT_TRUE(near(BulbView::filamentPath(rect, true), third));
}

class BulbViewPixels : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 320);
        window.setColor(Qt::black);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++frames; }, Qt::DirectConnection);
        bulb = new BulbView(window.contentItem());
        bulb->setSize(QSizeF(300, 320));
        bulb->setClock(&viewClock);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QImage frame()
    {
        bulb->update();
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    QPoint at(QPointF point) const { return point.toPoint(); }

    // Members are destroyed in reverse order, so the window and the bulb in it go before the
    // clocks the bulb was given.
    ManualClock clock;
    ViewClock viewClock{clock};
    QQuickWindow window;
    BulbView* bulb = nullptr;
    int frames = 0;
};

TEST_F(BulbViewPixels, GlassIsBrighterAtFullLightThanAtNone)
{
    const QRectF glass = BulbView::glassRect(300, 70, 70);
    // Low in the ball, clear of the filament and the highlight.
    const QPoint low = at({glass.center().x() + 20, glass.bottom() - 18});
    bulb->setBrightness(0);
    const int dark = qGray(frame().pixel(low));
    bulb->setBrightness(1);
    const int lit = qGray(frame().pixel(low));
    EXPECT_GT(lit, dark + 100);
    // Past full is full.
    bulb->setBrightness(1.4);
    EXPECT_EQ(qGray(frame().pixel(low)), lit);
}

TEST_F(BulbViewPixels, ABlownBulbShowsItsBrokenFilament)
{
    const QRectF glass = BulbView::glassRect(300, 70, 70);
    const QRectF filament = BulbView::filamentRect(glass, 70);
    const double x0 = filament.left() + 0.3 * filament.width();
    const double d = 0.4 * filament.width() / 6;
    const double y = filament.top() + 0.72 * filament.height() - 6.75;
    const QPoint third = at({x0 + 2.5 * d, y});
    const QPoint fourth = at({x0 + 3.5 * d, y});

    bulb->setBrightness(0); // dark, whole: a grey coil
    const QImage whole = frame();
    bulb->setBlown(true); // blown long ago: no smoke left, the gap shows
    const QImage broken = frame();
    // The fourth hump alone may darken: the third staying within 12 greys rules out a bulb that
    // merely dimmed as a whole.
    EXPECT_GT(qGray(whole.pixel(fourth)), qGray(broken.pixel(fourth)) + 40);
    EXPECT_NEAR(qGray(whole.pixel(third)), qGray(broken.pixel(third)), 12);
    EXPECT_EQ(bulb->accessibleName(), "Blown light bulb");
}

TEST_F(BulbViewPixels, TheBlowOutPlaysForItsTimeThenTheBulbAsksForNoFrames)
{
    bulb->setBlown(true);
    bulb->setPoofAt(clock.now());
    bulb->setHasPoof(true);
    EXPECT_TRUE(bulb->animating());
    // Its frames come on the controller's ticks, the smoke a little further on at each.
    clock.advance(1.43);
    // From 1.43 s, four ticks of 0.04 lead to 1.59, just short of the end. Waiting for a frame
    // after each tick keeps two ticks from sharing one.
    for (int i = 0; i < 4; ++i) {
        const int before = frames;
        clock.advance(0.04);
        emit viewClock.ticked();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frames > before; }, 5000)) << "tick " << i;
    }
    EXPECT_TRUE(bulb->animating()) << "1.59 s after the blow-out";

    // The age is looked at on the next tick: nothing else has to change.
    clock.advance(0.02);
    emit viewClock.ticked();
    EXPECT_FALSE(bulb->animating());
    // The first wait lets a frame already asked for come in, so that the count starts from a
    // settled window.
    QTest::qWait(100);
    const int before = frames;
    QTest::qWait(300);
    EXPECT_EQ(frames, before);

    bulb->setRattle(int(RattleLevel::warning));
    EXPECT_TRUE(bulb->animating());
    bulb->setRattle(int(RattleLevel::off));
    EXPECT_FALSE(bulb->animating());
}

TEST_F(BulbViewPixels, SpokenValueIsTheRoundedClampedPercent)
{
    // 0.29 * 100 comes to just under 29 in binary, so cutting off the fraction would speak 28
    // where rounding gives 29.
    const std::pair<double, const char*> cases[] = {
        {0.29, "29 percent"}, {0.999, "100 percent"}, {1.4, "100 percent"}, {-0.2, "0 percent"}};
    for (const auto& [brightness, text] : cases) {
        bulb->setBrightness(brightness);
        EXPECT_EQ(bulb->accessibleValue(), QString::fromUtf8(text)) << brightness;
    }
}

} // namespace
