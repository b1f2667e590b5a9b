#include "StageRig.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

namespace {

// The whole stage in a window, on the real controller, counting the frames it asks for.
class StageFrames : public testing::Test {
protected:
    void show()
    {
        QQmlComponent component(&engine);
        component.setData("import Glowmill\nStageView {}", QUrl());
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

} // namespace
