// The updater's window in the program's shell, on the real update wrapper, the real feed updater
// against a loopback feed, and the real controller.
#include "ShellRig.h"
#include "Updates/AppUpdates.h"
#include "Updates/FeedUpdaterController.h"
#include "Updates/FeedUpdaterRig.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QtQuickTest/quicktest.h>

namespace {

using Answer = FakeHueBridge::Answer;

// Joins two rigs: FeedUpdaterTest brings the loopback server, the signing key and the recording
// relauncher, while the shell brings the windows, the controller and virtual time. Network answers
// are therefore awaited in real time with qWaitFor, and the controller's delays are passed with
// shell.run().
class UpdateWindow : public FeedUpdaterTest {
protected:
    void SetUp() override
    {
        FeedUpdaterTest::SetUp();
        shell.preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        // Takes the steps of ShellRig::open() one by one, because the updates have to be attached
        // between building the app and loading its windows.
        shell.launch();
        shell.app = std::make_unique<GlowmillApp>(*shell.model, shell.preferences);
        const QVariantMap information{
            {QLatin1String(UpdateConfiguration::feedAddressKey), address("/feed.json")},
            {QLatin1String(UpdateConfiguration::publicKeyKey), QString::fromLatin1(key.publicKey().toBase64())},
        };
        // The updater shares the shell's clock, so shell.run() moves both. The unqualified
        // preferences are FeedUpdaterTest's own, separate from the shell's.
        updates = std::make_unique<AppUpdates>(shell.clock,
                                               FeedUpdaterController::factory(FeedUpdater::Setup{
                                                   shell.clock, preferences, relauncher, information, runningBuild,
                                                   installedAtHome(), QList{certificates->root}}),
                                               information);
        // Must come before load(): the updater starts when the main window first shows, and by
        // then the app needs the wrapper.
        shell.app->setUpdates(updates.get());
        shell.engine = std::make_unique<QQmlApplicationEngine>();
        ASSERT_TRUE(shell.app->load(*shell.engine));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.mainWindow()));
        ASSERT_NE(shell.app->updater(), nullptr) << "the main window's first showing starts the updater";
    }

    void TearDown() override
    {
        // The windows first, then the app, which the wrapper must outlive.
        shell.engine.reset();
        shell.app.reset();
        updates.reset();
    }

    // Valid only between SetUp, which asserts that the updater exists, and the reset of the app in
    // TearDown.
    FeedUpdater& feed() const { return *shell.app->updater(); }

    // Not built, or built and hidden: either way the user sees nothing.
    bool windowShows() const
    {
        auto* window = shell.mainWindow()->findChild<QQuickWindow*>(QStringLiteral("update"));
        return window && window->isVisible();
    }
    QQuickWindow* window() const { return shell.app->window(QStringLiteral("update")); }
    QQuickItem* item(const char* name) const
    {
        auto* found = window()->findChild<QQuickItem*>(QString::fromLatin1(name));
        // Records a failure but does not stop the test; text() and visible() then turn the null
        // into an empty string or false.
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString text(const char* name) const { return item(name) ? item(name)->property("text").toString() : QString(); }
    bool visible(const char* name) const { return item(name) && item(name)->isVisible(); }
    // The buttons that show, by their texts, in order.
    QStringList buttons() const
    {
        QStringList shown;
        // The result follows this list and not the positions on screen, so expected lists must use
        // the same order.
        for (const char* name : {"laterButton", "installButton", "okButton"})
            if (visible(name))
                shown.append(text(name));
        return shown;
    }
    void click(const char* name) const
    {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << name;
        // Where the state has just changed, the row has yet to place its buttons.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), 10000));
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        // A click outside the content would hit nothing and show up only later as a timeout, so it
        // is caught here with the button's name.
        ASSERT_TRUE(window()->contentItem()->contains(centre)) << name << " is outside the window";
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // "Check for Updates…", as the menu runs it, until the updater has answered.
    void checkFromTheMenu()
    {
        ASSERT_TRUE(menuEnabled());
        shell.app->checkForUpdates();
        // The updater refuses a new check while one is running, so being able to check again marks
        // the end of this one.
        ASSERT_TRUE(QTest::qWaitFor([this] { return feed().canCheckForUpdates(); }, 20000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }
    bool menuEnabled() const { return shell.menuItem("checkForUpdatesItem")->property("enabled").toBool(); }
    // A check of the updater's own schedule, run to its end.
    void scheduledCheck()
    {
        // The updater is passed as a parameter and not captured: a coroutine keeps its parameters
        // in its own frame, while captures live in the lambda object, which may be gone when the
        // coroutine resumes. The returned true gives the assertion a value to test.
        ASSERT_TRUE(awaitTask([](FeedUpdater& running) -> QCoro::Task<bool> {
            co_await running.check(UpdateCheck::scheduled);
            co_return true;
        }(feed())));
    }

    // Members are destroyed in reverse order, which would take the wrapper away before the app
    // that uses it; TearDown resets them explicitly for that reason.
    ShellRig shell;
    std::unique_ptr<AppUpdates> updates;
};

TEST_F(UpdateWindow, AnUpdateFoundWaitsForInstallAndRelaunchOrLater)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    checkFromTheMenu();
    EXPECT_EQ(text("updateHeadline"), "A new version of Glowmill is available.");
    EXPECT_TRUE(text("updateDetail").startsWith("Glowmill 1.45.0 (build 45) is ready."))
        << text("updateDetail").toStdString();
    EXPECT_EQ(buttons(), (QStringList{"Later", "Install and Relaunch"}));
    EXPECT_FALSE(visible("updateProgress"));
    // A check reads only the feed; the package must not be requested before the user agrees.
    EXPECT_TRUE(server->requests("GET", "/glowmill.tar.gz").isEmpty());
    EXPECT_TRUE(relauncher.pending.empty());

    click("laterButton");
    EXPECT_FALSE(windowShows());
    // "Later" has to bring the updater back to idle, or the second check below could not offer the
    // update again.
    EXPECT_EQ(feed().state(), UpdateState::idle);
    EXPECT_TRUE(server->requests("GET", "/glowmill.tar.gz").isEmpty());

    // The next check offers it again; this time the user says yes and the controller is free.
    checkFromTheMenu();
    click("installButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !relauncher.pending.empty(); }, 20000))
        << feed().status().toStdString();
    // The relauncher only records the request, so the program stays up and the window can be read
    // in its installing state.
    EXPECT_TRUE(windowShows());
    EXPECT_EQ(text("updateHeadline"), "Installing Glowmill 1.45.0\u2026");
    EXPECT_TRUE(visible("updateProgress"));
    EXPECT_TRUE(buttons().isEmpty());
}

TEST_F(UpdateWindow, WhileTheControllerIsBusyTheMenuRefusesAndTheInstallWaits)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    EXPECT_TRUE(menuEnabled());
    // The rattle test makes the controller busy until 2.5 on the virtual clock, so the run(3)
    // below passes its end.
    shell.model->setRattleTestUntil(shell.clock.now() + 2.5);
    ASSERT_TRUE(shell.model->busyForUpdates());
    // Shows that the menu's refusal comes from the busy controller and not from an updater that is
    // occupied itself.
    ASSERT_TRUE(updates->canCheck()) << "the updater itself could check";
    EXPECT_FALSE(menuEnabled());
    shell.run(3);
    ASSERT_FALSE(shell.model->busyForUpdates());
    EXPECT_TRUE(menuEnabled());

    checkFromTheMenu();
    // Made busy again only after the check, which the menu would otherwise have refused. Virtual
    // time stands still during the real download, so the rattle cannot end before the waiting
    // state is reached.
    shell.model->setRattleTestUntil(shell.clock.now() + 2.5);
    click("installButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed().state() == UpdateState::waiting; }, 20000))
        << feed().status().toStdString();
    EXPECT_EQ(text("updateHeadline"), "Glowmill 1.45.0 is ready to install.");
    EXPECT_EQ(text("updateDetail"), AppUpdates::postponedText);
    EXPECT_EQ(buttons(), QStringList{"OK"});
    EXPECT_TRUE(relauncher.pending.empty());

    // "OK" only closes the window; the install still goes ahead once the test rattle is over.
    click("okButton");
    EXPECT_FALSE(windowShows());
    shell.run(3);
    EXPECT_EQ(relauncher.pending.size(), 1u);
    // The window closed with "OK" has to come back by itself when the postponed install begins.
    EXPECT_TRUE(windowShows());
    EXPECT_EQ(text("updateHeadline"), "Installing Glowmill 1.45.0\u2026");
}

TEST_F(UpdateWindow, OutcomesShowAfterAUserCheckAndAScheduledCheckShowsOnlyAnUpdate)
{
    const QByteArray same = tarball("same");
    // The feed offers the build that is already running, so there is nothing newer to find.
    serve(manifestFor(same, runningBuild), same);
    scheduledCheck();
    EXPECT_FALSE(windowShows());
    checkFromTheMenu();
    EXPECT_EQ(text("updateHeadline"), "You're up to date.");
    EXPECT_EQ(text("updateDetail"), "You have the newest version of Glowmill.");
    EXPECT_EQ(buttons(), QStringList{"OK"});
    click("okButton");
    EXPECT_FALSE(windowShows());

    server->route("GET", "/feed.json", Answer::json("", 404));
    // A failed scheduled check stays silent as well; the same 404 is reported only once the user
    // asks.
    scheduledCheck();
    EXPECT_FALSE(windowShows());
    checkFromTheMenu();
    EXPECT_EQ(text("updateHeadline"), "Glowmill couldn't check for updates.");
    EXPECT_EQ(text("updateDetail"), "The update server answered with HTTP 404.");
    EXPECT_EQ(buttons(), QStringList{"OK"});
    // The window's own close button is the same as "OK".
    window()->close();
    EXPECT_EQ(feed().state(), UpdateState::idle);

    const QByteArray package = tarball("new");
    QByteArray damaged = package;
    // Flips one bit in the middle and leaves the size as it was, so comparing lengths could not
    // find the damage. The manifest still describes the intact package.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 1);
    serve(manifestFor(package), damaged);
    scheduledCheck();
    // Unlike the two scheduled checks above, this one found an update, so the window opens without
    // the menu.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    EXPECT_EQ(text("updateHeadline"), "A new version of Glowmill is available.");
    click("installButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed().state() == UpdateState::failed; }, 20000));
    EXPECT_EQ(text("updateHeadline"), "Glowmill couldn't install the update.");
    EXPECT_EQ(text("updateDetail"), "The downloaded update didn't match its signed description.");
    EXPECT_TRUE(relauncher.pending.empty());
}

// The window in each of its states, kept for a person to look at: in $GLOWMILL_PICTURES when set
// (scripts/screenshots sets it), else in the build tree's test-artifacts folder.
class UpdateWindowPictures : public UpdateWindow {
protected:
    // Call it with the update window already open; a picture that cannot be taken or saved fails
    // the test.
    void keep(const char* file)
    {
        const QByteArray chosen = qgetenv("GLOWMILL_PICTURES");
        const QDir out(chosen.isEmpty() ? QStringLiteral(GLOWMILL_ARTIFACTS) : QString::fromLocal8Bit(chosen));
        // Creates the chosen folder itself, with its parents, and succeeds if it is already there.
        ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window(), 10000));
        QTest::qWait(50);
        const QImage picture = window()->grabWindow();
        ASSERT_FALSE(picture.isNull()) << file;
        EXPECT_TRUE(picture.save(out.filePath(QString::fromLatin1(file)))) << file;
    }
};

TEST_F(UpdateWindowPictures, FoundAndWaiting)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    checkFromTheMenu();
    keep("window-update-found.png");

    // Keeping the controller busy across the click is what holds the install in the waiting state
    // for the second picture.
    shell.model->setRattleTestUntil(shell.clock.now() + 2.5);
    click("installButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed().state() == UpdateState::waiting; }, 20000));
    keep("window-update-waiting.png");
}

TEST_F(UpdateWindowPictures, Downloading)
{
    // Half the download, then silence: the progress stays at one half.
    const QByteArray large(1 << 20, 'g');
    // Plain bytes will do in place of a real archive, because the download never finishes and
    // nothing is unpacked.
    serve(manifestFor(large), large);
    // Replaces the package route that serve() has just set, so it must come after it. Of 1048576
    // announced bytes 524288 arrive, which gives a progress of exactly 0.5.
    server->route("GET", "/glowmill.tar.gz", Answer::stall(large.left(large.size() / 2), large.size()));
    checkFromTheMenu();
    click("installButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed().progress() >= 0.5; }, 20000));
    keep("window-update-downloading.png");
}

TEST_F(UpdateWindowPictures, OutcomesOfAUserCheck)
{
    const QByteArray same = tarball("same");
    serve(manifestFor(same, runningBuild), same);
    checkFromTheMenu();
    keep("window-update-up-to-date.png");
    click("okButton");
    // Only the feed's answer changes between the two pictures; the same updater and window go on
    // to show the failure.
    server->route("GET", "/feed.json", Answer::json("", 404));
    checkFromTheMenu();
    keep("window-update-failed.png");
}

} // namespace
