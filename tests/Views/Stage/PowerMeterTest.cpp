/*
 * Pins down how the meter turns watts into lit segments, colours and marks, then checks the drawn
 * result in a real window. The static rules are called with a Settings value; the fixture's tests
 * hold the meter's answers against grabbed pixels and counts of swapped frames. New watts show at
 * once until an ease is set. After that the ease runs on real time, which the tests wait out, or,
 * once a view clock is set, on ticks the test sends after advancing a manual clock.
 */
#include "Views/Stage/PowerMeter.h"
#include "Views/Kit/Theme.h"
#include "Views/ViewClock.h"
#include "support/ManualClock.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

PowerMeter::Settings freeRide(double full = 200)
{
    // The zone is filled in here too, yet the free-ride expectations below follow from full light
    // alone.
    return {GeneratorMode::free, full, 120, 180};
}

PowerMeter::Settings challenge(double lower = 120, double upper = 180)
{
    return {GeneratorMode::challenge, 200, lower, upper};
}

TEST(PowerMeterRules, ScaleRunsPastFullLightOrTheTopOfTheZone)
{
    // Free ride gives 1.3 * 200 = 260. A challenge gives 1.35 times the top of the zone, 1.35 *
    // 180 = 243, but a top of 100 gives 160 rather than 135, so a low zone doesn't shrink the
    // scale that far.
    EXPECT_DOUBLE_EQ(PowerMeter::scale(freeRide(200)), 260);
    EXPECT_DOUBLE_EQ(PowerMeter::scale(challenge(120, 180)), 243);
    EXPECT_DOUBLE_EQ(PowerMeter::scale(challenge(120, 200)), 270);
    EXPECT_DOUBLE_EQ(PowerMeter::scale(challenge(50, 100)), 160);
}

TEST(PowerMeterRules, SegmentsLightOnceTheWattsCoverTheirFirstThirtyPercent)
{
    const double step = 260.0 / 44;
    // Segment 33, counted from 0, starts at 33 * 5.909 = 195 W and lights 0.3 * 5.909 = 1.77 W
    // later, at 196.77. Segments 0 to 33 make 34.
    EXPECT_EQ(PowerMeter::litCount(200, 44, freeRide()), 34); // segment 33 lights from 196.8 W
    EXPECT_FALSE(PowerMeter::lit(33, 196.7, step));
    EXPECT_TRUE(PowerMeter::lit(33, 196.8, step));
    EXPECT_EQ(PowerMeter::litCount(0, 44, freeRide()), 0);
    EXPECT_EQ(PowerMeter::litCount(step * 43 + step * 0.3, 44, freeRide()), 44);
    EXPECT_EQ(PowerMeter::litCount(step * 43 + step * 0.29, 44, freeRide()), 43);
    EXPECT_EQ(PowerMeter::litCount(1e6, 44, freeRide()), 44);
    EXPECT_EQ(PowerMeter::litCount(-5, 44, freeRide()), 0);
    // With no segments there is no step to divide the scale into, and the count still has to be 0.
    EXPECT_EQ(PowerMeter::litCount(500, 0, freeRide()), 0);
}

TEST(PowerMeterRules, BandColoursIncludeTheirEdges)
{
    const PowerMeter::Settings zone = challenge(120, 180);
    EXPECT_EQ(PowerMeter::color(119.9, zone), Theme::amber());
    EXPECT_EQ(PowerMeter::color(120, zone), Theme::green());
    EXPECT_EQ(PowerMeter::color(180, zone), Theme::green());
    EXPECT_EQ(PowerMeter::color(180.1, zone), Theme::red());

    EXPECT_EQ(PowerMeter::color(0, freeRide()), QColor::fromRgbF(1, 0.45f, 0.15f));
    EXPECT_EQ(PowerMeter::color(200, freeRide()), QColor::fromRgbF(1, 0.85f, 0.5f));
    EXPECT_EQ(PowerMeter::color(200.1, freeRide()), QColor(Qt::white));
    // From segment 34 on, the middles lie above 200 W.
    const double step = 260.0 / 44;
    // The two middles are 197.95 W and 203.86 W, one on either side of full light at 200.
    EXPECT_NE(PowerMeter::color(step * 33.5, freeRide()), QColor(Qt::white));
    EXPECT_EQ(PowerMeter::color(step * 34.5, freeRide()), QColor(Qt::white));
}

TEST(PowerMeterRules, EasesOutFromTheOldWattsToTheNew)
{
    EXPECT_DOUBLE_EQ(PowerMeter::eased(100, 200, 0), 100);
    // At half time 1 - 0.5 * 0.5 = 0.75 of the way is done: 100 + 75 going up, 200 - 75 going
    // down.
    EXPECT_DOUBLE_EQ(PowerMeter::eased(100, 200, 0.5), 175);
    EXPECT_DOUBLE_EQ(PowerMeter::eased(200, 100, 0.5), 125);
    EXPECT_DOUBLE_EQ(PowerMeter::eased(100, 200, 1), 200);
    // Held to the ease's span on both sides.
    EXPECT_DOUBLE_EQ(PowerMeter::eased(100, 200, -1), 100);
    EXPECT_DOUBLE_EQ(PowerMeter::eased(100, 200, 2), 200);
}

TEST(PowerMeterRules, MarksNameFullLightOrTheZonesEdges)
{
    const QList<PowerMeter::Mark> full = PowerMeter::marks(freeRide(212.7));
    ASSERT_EQ(full.size(), 1);
    // The label drops the fraction, where rounding would say 213; the mark itself stays at 212.7.
    EXPECT_EQ(full[0].label, "FULL 212");
    EXPECT_DOUBLE_EQ(full[0].value, 212.7);
    const QList<PowerMeter::Mark> zone = PowerMeter::marks(challenge(120, 180));
    ASSERT_EQ(zone.size(), 2);
    EXPECT_EQ(zone[0], (PowerMeter::Mark{120, "120", Theme::green()}));
    EXPECT_EQ(zone[1], (PowerMeter::Mark{180, "180", Theme::red()}));
}

class PowerMeterPixels : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(int(width), 80);
        window.setColor(Qt::black);
        meter = new PowerMeter(window.contentItem());
        meter->setSize(QSizeF(width, meter->implicitHeight()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Segments whose centre pixel is drawn at full strength, counted left to right.
    int litAtCentres(int segments)
    {
        const QImage image = window.grabWindow();
        int count = 0;
        for (int i = 0; i < segments; ++i) {
            // segmentRect() works in the window's units while the grab is in device pixels, hence
            // the ratio. The threshold of 60 has room on both sides: the free-ride colour at 0 W
            // has a green of 0.45 * 255 = 115 when lit, and even white dims to 0.14 * 255 = 36.
            const QPointF centre =
                PowerMeter::segmentRect(i, segments, width, PowerMeter::glowMargin).center() * image.devicePixelRatio();
            // Dim segments are 14 % of their colour: their green channel stays far below 60.
            if (qGreen(image.pixel(centre.toPoint())) > 60)
                ++count;
        }
        return count;
    }

    static constexpr double width = 440;
    QQuickWindow window;
    PowerMeter* meter = nullptr;
};

TEST_F(PowerMeterPixels, LitSegmentsAreTheOnesDrawnBright)
{
    for (double watts : {0.0, 100.0, 200.0, 1000.0}) {
        meter->setWatts(watts);
        EXPECT_EQ(litAtCentres(44), meter->litSegments()) << watts;
    }
    EXPECT_EQ(meter->litSegments(), 44);
}

// Under each mark, a small triangle pointing up at the bar: rows of the mark's colour that widen
// downwards, above the label.
TEST_F(PowerMeterPixels, MarksPointUpWithATriangle)
{
    // Only the mode is set, so the expected positions rest on the meter's own zone being 120 to
    // 180. On that scale of 243 W the marks fall at 440 * 120 / 243 = 217 and 440 * 180 / 243 =
    // 326.
    meter->setMode(GeneratorMode::challenge);
    const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    const double scale = PowerMeter::scale(challenge(120, 180));
    const int rowTop = int(PowerMeter::glowMargin + PowerMeter::barHeight + PowerMeter::rowSpacing);
    struct Case {
        double watts;
        bool (*isMark)(QRgb);
    };
    const Case cases[] = {
        {120, [](QRgb p) { return qGreen(p) > 80 && qGreen(p) > qRed(p) + 30; }},
        {180, [](QRgb p) { return qRed(p) > 80 && qRed(p) > qGreen(p) + 30; }},
    };
    for (const Case& mark : cases) {
        const int x = int(std::lround(width * mark.watts / scale));
        // The widths of the first run of rows in the mark's colour, top down.
        QList<int> widths;
        for (int y = rowTop; y < int(meter->implicitHeight()); ++y) {
            int count = 0;
            for (int dx = -8; dx <= 8; ++dx)
                count += mark.isMark(image.pixel(x + dx, y)) ? 1 : 0;
            // Ends the run at the first row without the mark's colour, so that the label further
            // down isn't measured as part of the triangle.
            if (count == 0 && !widths.isEmpty())
                break;
            if (count > 0)
                widths.append(count);
        }
        // This one is an assertion because first() and last() below need a list that isn't empty.
        ASSERT_GE(widths.size(), 4) << mark.watts << " W: a triangle some rows tall, not a dash";
        EXPECT_GE(widths.last(), 5) << mark.watts;
        EXPECT_GE(widths.last(), widths.first() + 3) << mark.watts << " W: widening downwards";
        for (int i = 1; i < widths.size(); ++i)
            EXPECT_GE(widths[i], widths[i - 1]) << mark.watts << " W, row " << i;
    }
}

TEST_F(PowerMeterPixels, AMeterWithoutSegmentsDrawsNothing)
{
    // Watts well above zero, so that the black picture comes from the missing segments and not
    // from missing power.
    meter->setWatts(150);
    meter->setSegments(0);
    const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
    }
    meter->setSegments(-3);
    EXPECT_EQ(meter->segments(), 0);
}

TEST_F(PowerMeterPixels, EasesToNewWattsDrawingOnlyWhenASegmentLightsOrGoesOut)
{
    // Atomic because Qt's threaded render loop emits frameSwapped on the render thread, and the
    // direct connection counts there while the test reads here.
    std::atomic<int> frames = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; }, Qt::DirectConnection);
    // Long enough that the first look comes well before the ease has got anywhere, even on a busy machine.
    meter->setEaseSeconds(3);
    QSignalSpy lit(meter, &PowerMeter::litChanged);
    QTest::qWait(100);
    const int before = frames;

    meter->setWatts(200);
    // watts() answers with the target at once; it is the lit segments that lag behind during the
    // ease.
    EXPECT_DOUBLE_EQ(meter->watts(), 200);
    EXPECT_LT(meter->litSegments(), 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter->litSegments() == 34; }, 15000)) << meter->litSegments();
    QTest::qWait(200);
    EXPECT_EQ(litAtCentres(44), 34);
    // Lit a few segments at a time, never more often than the segments change: an animation would
    // have drawn some 180 frames in 3 s.
    EXPECT_GE(lit.count(), 3);
    // On the way up each of the 34 segments lights once, so there can't be more changes than that.
    // The frames get three to spare.
    EXPECT_LE(lit.count(), 34);
    EXPECT_LE(frames - before, 34 + 3);

    meter->setWatts(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter->litSegments() == 0; }, 15000)) << meter->litSegments();
    QTest::qWait(200);
    EXPECT_EQ(litAtCentres(44), 0);
}

TEST_F(PowerMeterPixels, WithoutAnEaseShowsTheNewWattsAtOnce)
{
    meter->setWatts(200);
    EXPECT_EQ(meter->litSegments(), 34);
    meter->setEaseSeconds(3);
    // An ease towards infinity has no usable steps: already at its start, 200 + 0 * infinity is
    // NaN.
    meter->setWatts(std::numeric_limits<double>::infinity());
    EXPECT_EQ(meter->litSegments(), 44) << "a change that cannot be eased shows at once";
}

// On the controller's clock the ease steps on its ticks: each tick shows the segments lit by then, in
// the frame that tick draws anyway, and once the ease is over the ticks ask for nothing.
TEST_F(PowerMeterPixels, OnTheControllersTicksTheEaseStepsOnEachTick)
{
    ManualClock clock;
    ViewClock ticks(clock);
    meter->setClock(&ticks);
    meter->setEaseSeconds(0.12);
    const auto tick = [&] {
        // The clock has to move before the tick goes out, because the meter works out the ease's
        // progress when it is ticked.
        clock.advance(0.04);
        emit ticks.ticked();
        return meter->litSegments();
    };

    meter->setWatts(200);
    EXPECT_EQ(meter->litSegments(), 0) << "the ease starts from where it was";
    // By the curve of eased(), a third of the time gives 5/9 of 200, 111.1 W or 19 segments, and
    // two thirds give 8/9, 177.8 W or 30 segments.
    const int first = tick();
    const int second = tick();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, 34);
    EXPECT_EQ(tick(), 34) << "three ticks: the whole ease";
    QTest::qWait(200);
    EXPECT_EQ(litAtCentres(44), 34);

    std::atomic<int> frames = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; }, Qt::DirectConnection);
    for (int i = 0; i < 5; ++i)
        tick();
    QTest::qWait(200);
    EXPECT_EQ(frames, 0) << "ticks after the ease draw nothing";
    QTest::qWait(300);
    EXPECT_EQ(frames, 0) << "nor does real time, which the ease no longer reads";
}

} // namespace
