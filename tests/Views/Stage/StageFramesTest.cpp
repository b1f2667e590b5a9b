#include "StageRig.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

namespace {

// The whole stage in a window, on the real controller, counting the frames it asks for; or the main
// window's whole content, the room's backdrop behind the stage.
class StageFrames : public testing::Test {
protected:
    void show(const QByteArray& view = "StageView")
    {
        QQmlComponent component(&engine);
        component.setData("import Glowmill\n" + view + " {}", QUrl());
        std::unique_ptr<QObject> made(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(rig.model())},
                                                   {QStringLiteral("clock"), QVariant::fromValue(rig.clock())}}));
        ASSERT_TRUE(made) << component.errorString().toStdString();
        stage.reset(qobject_cast<QQuickItem*>(made.release()));
        ASSERT_TRUE(stage);
        window.resize(900, 900);
        stage->setSize(QSizeF(900, 900));
        stage->setParentItem(window.contentItem());
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++frames; }, Qt::DirectConnection);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // True when no frame is drawn for `milliseconds` once the ones already asked for are in, the
    // longest of the stage's motions (its spring, 0.41 s) among them.
    bool staysStill(int milliseconds = 500)
    {
        QTest::qWait(1200);
        const int before = frames;
        QTest::qWait(milliseconds);
        return frames == before;
    }

    // The frames drawn over `ticks` of the controller, each tick followed by time enough to draw it:
    // what a tick asks for is drawn before the next one, as in the program.
    int framesOver(int ticks)
    {
        const int before = frames;
        for (int i = 0; i < ticks; ++i) {
            rig.run(AppModel::tickInterval);
            QTest::qWait(60);
        }
        QTest::qWait(200);
        return frames - before;
    }

    StageRig rig;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> stage;
    std::atomic<int> frames = 0;
};

TEST_F(StageFrames, AnIdleStageAsksForNoFrames)
{
    show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 5000));
    // The controller's ticks go on (the demo pedal is read five times a second) without changing what shows.
    rig.run(2);
    EXPECT_TRUE(staysStill());

    // Another game moves the tiles and the steppers along the spring; once they are there, all is
    // still again.
    const int before = frames;
    rig.model()->setModeText(QStringLiteral("challenge"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > before; }, 5000)) << "the change is drawn";
    EXPECT_TRUE(staysStill());
}

TEST_F(StageFrames, ARunningRoundAsksForFramesOnlyWhenSomethingChanges)
{
    show();
    rig.model()->start();
    rig.run(4);
    ASSERT_EQ(rig.model()->phase(), SessionPhase::running);
    // Steady power, no rattle, no time passing: the picture stays as it is.
    EXPECT_TRUE(staysStill());
    const int before = frames;
    rig.run(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > before; }, 5000)) << "the clock moved on screen";
}

// The game's rate is the ceiling: whatever moves (the watts rolling in the readout, the meter easing,
// the backdrop gliding to the new light) steps on the controller's tick, so a session never draws
// more frames than the game has ticks.
TEST_F(StageFrames, ASessionDrawsAtMostOneFramePerTick)
{
    rig.launchDemo();
    rig.model()->setAutomaticDemo(true);
    show("RootView");
    rig.model()->start();
    rig.run(4);
    ASSERT_EQ(rig.model()->phase(), SessionPhase::running);
    QTest::qWait(1200); // the springs of the phase change

    const int ticks = 50;
    const double wattsBefore = rig.model()->watts();
    const int drawn = framesOver(ticks);
    EXPECT_NE(rig.model()->watts(), wattsBefore) << "the demo pedal's curve moved the watts";
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, ticks);
}

// A rattle shakes the bulb and the callout on every tick, one frame each, and once it ends the stage
// is still however long the controller goes on ticking.
TEST_F(StageFrames, ARattleDrawsOneFramePerTickAndNothingOnceItEnds)
{
    rig.launchDemo();
    show();
    QTest::qWait(500);
    rig.model()->startRattleTest();
    ASSERT_TRUE(rig.model()->rattleTesting());
    const int ticks = 30;
    const int drawn = framesOver(ticks);
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, ticks);

    rig.run(AppModel::rattleTestSeconds);
    ASSERT_FALSE(rig.model()->rattleTesting());
    EXPECT_TRUE(staysStill());
    EXPECT_EQ(framesOver(10), 0);
}

// Ticks that change nothing on screen draw nothing: steady power in a running round, within one
// second of the clock the HUD shows.
TEST_F(StageFrames, TicksThatChangeNothingDrawNothing)
{
    rig.launchDemo();
    show("RootView");
    rig.model()->start();
    rig.run(4);
    ASSERT_EQ(rig.model()->phase(), SessionPhase::running);
    // Just past a whole second, so that the HUD's time stays for the ticks below.
    while (rig.model()->elapsed() - std::floor(rig.model()->elapsed()) > 0.1)
        rig.run(AppModel::tickInterval);
    ASSERT_TRUE(staysStill());
    EXPECT_EQ(framesOver(15), 0);
}

} // namespace
