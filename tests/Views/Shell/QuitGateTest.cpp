/*
 * Sends quit requests from several sides, among them the Quit key, a closing window, SIGTERM and
 * an update, and checks that they share one wait and end the program once. The delegate takes the
 * request, lets the controller stop the session and try to put the lamps back, runs an update's
 * install if it has one, and then terminate is emitted. A spy on that signal counts the ends.
 */
#include "App/Demo.h"
#include "App/RecoveryRecord.h"
#include "Platform/TerminationSignals.h"
#include "RealSessionShell.h"

#include <QSignalSpy>

#include <csignal>

namespace {

// With no main window there is no session to wait for, so terminate comes within the call, before
// any event runs.
TEST(QuitGate, RequestBeforeTheMainWindowShowedEndsAtOnce)
{
    AppDelegate delegate;
    QSignalSpy terminated(&delegate, &AppDelegate::terminate);
    delegate.requestQuit();
    EXPECT_EQ(terminated.size(), 1);
    EXPECT_FALSE(delegate.finishingQuit());
    delegate.requestQuit();
    EXPECT_EQ(terminated.size(), 1) << "the program is told to end once";
}

TEST(QuitGate, RequestsAfterTheWaitBeganChangeNothing)
{
    ShellRig rig;
    rig.preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    rig.open({QStringLiteral("--demo")});
    QSignalSpy terminated(rig.app.get(), &GlowmillApp::terminate);
    rig.model->start();
    ASSERT_EQ(rig.model->phase(), SessionPhase::countdown);

    // Quit's key starts the wait; the Quit command itself, while it runs, changes nothing.
    QTest::keyClick(rig.mainWindow(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(rig.app->delegate().finishingQuit());
    EXPECT_TRUE(rig.model->quitting());
    // Emitting the item's signal by name runs its handler as a choice from the menu would.
    QMetaObject::invokeMethod(rig.menuItem("quitItem"), "triggered");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminated.isEmpty(); }, 20000));
    rig.app->quit();
    QCoreApplication::processEvents();
    EXPECT_EQ(terminated.size(), 1);
    EXPECT_EQ(rig.model->phase(), SessionPhase::idle);
}

// Lamp restores that never answer: the quit waits on the controller's own limits, on virtual time.
class SlowQuit : public RealSessionShell {
protected:
    SlowQuit() : RealSessionShell(true) {}

    void SetUp() override
    {
        // SIGTERM's default action would kill the test process at raise(), so this comes before
        // the base set-up; threads started there inherit the signal mask.
        TerminationSignals::block();
        RealSessionShell::SetUp();
    }
};

TEST_F(SlowQuit, LastWindowQuitAndSigtermTogetherWaitOnceForTheLampsThenEndOnce)
{
    QSignalSpy terminated(app.get(), &GlowmillApp::terminate);
    const int stopsBefore = sound.stops;

    mainWindow()->close(); // the last window: closing it and the last-window signal both ask
    app->quit();
    raise(SIGTERM);
    // The restore request crosses a real socket, so it is waited for in real time; the Bridge then
    // holds it unanswered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->heldCount() == 1; }, 20000));
    QCoreApplication::processEvents();

    EXPECT_FALSE(mainWindow()->isVisible());
    EXPECT_EQ(model->phase(), SessionPhase::stopping);
    EXPECT_EQ(sound.stops, stopsBefore + 1) << "one wait for the controller";
    EXPECT_TRUE(terminated.isEmpty()) << "the lamps are still being put back";

    // Only virtual time is left to run the controller's bounded wait.
    const double quitAt = clock.now();
    // Ten virtual seconds, 200 steps of 0.05, bound the loop, so a quit that never ends fails
    // below instead of hanging.
    while (terminated.isEmpty() && clock.now() < quitAt + 10)
        run(0.05);
    ASSERT_EQ(terminated.size(), 1);
    EXPECT_GE(clock.now() - quitAt, AppModel::quitPollLimit) << "the slow cleanup was waited for";
    EXPECT_TRUE(QFile::exists(recoveryPath())) << "what was not restored stays for the next launch";

    raise(SIGTERM);
    app->quit();
    // Gives the late requests time to pass through the event loop, where a second terminate would
    // show.
    QTest::qWait(50);
    EXPECT_EQ(terminated.size(), 1);
}

// --- an update's hand-over through the same gate

struct InstallSeen {
    int runs = 0;
    bool lampsRestored = false;
    // -1 means the install never ran; 0 means it ran before any terminate.
    qsizetype terminatedBefore = -1;
};

// The returned function keeps references to both arguments, so they must outlive the quit.
UpdateRelauncher::Install recordingInstall(InstallSeen& seen, const QSignalSpy& terminated)
{
    return [&seen, &terminated](bool lampsRestored) -> QCoro::Task<bool> {
        ++seen.runs;
        seen.lampsRestored = lampsRestored;
        seen.terminatedBefore = terminated.size();
        co_return true;
    };
}

TEST(UpdateHandOver, InstallRunsAfterTheControllerFinishedThenTheProgramEnds)
{
    ShellRig rig;
    rig.open({QStringLiteral("--demo")});
    QSignalSpy terminated(rig.app.get(), &GlowmillApp::terminate);
    InstallSeen seen;

    rig.app->delegate().quitForUpdate(recordingInstall(seen, terminated));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminated.isEmpty(); }, 20000));
    EXPECT_TRUE(rig.model->quitting()) << "the controller's quit path ran";
    EXPECT_EQ(seen.runs, 1);
    EXPECT_TRUE(seen.lampsRestored);
    EXPECT_EQ(seen.terminatedBefore, 0) << "the install runs before the program may end";
    EXPECT_EQ(terminated.size(), 1);
}

TEST(UpdateHandOver, APendingRecoveryRecordMeansTheLampsDidNotComeBack)
{
    ShellRig rig;
    // Written before open(), so the launch finds a record left over from an earlier run. The
    // install still runs, but is told that the lamps are not back.
    rig.writeRecovery(RecoveryRecord{"001788fffe123456", QString::fromLatin1(Demo::areaID), std::nullopt, {}}.toJson());
    rig.open();
    ASSERT_TRUE(rig.model->hasRecovery());
    QSignalSpy terminated(rig.app.get(), &GlowmillApp::terminate);
    InstallSeen seen;

    rig.app->delegate().quitForUpdate(recordingInstall(seen, terminated));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminated.isEmpty(); }, 20000));
    EXPECT_EQ(seen.runs, 1);
    EXPECT_FALSE(seen.lampsRestored);
    EXPECT_TRUE(QFile::exists(rig.recoveryPath()));
}

TEST(UpdateHandOver, DuringAnotherQuitTheInstallNeverRuns)
{
    ShellRig rig;
    rig.open({QStringLiteral("--demo")});
    QSignalSpy terminated(rig.app.get(), &GlowmillApp::terminate);
    InstallSeen seen;

    // The earlier request owns the wait, so the install given to the later one is dropped.
    rig.app->quit();
    rig.app->delegate().quitForUpdate(recordingInstall(seen, terminated));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminated.isEmpty(); }, 20000));
    QTest::qWait(50);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_EQ(terminated.size(), 1);
}

} // namespace
