// The update wrapper on the real feed updater and the real controller: an update found waits for the
// user; one the user accepts during a rattle test waits for the test to end, then goes to the quit path.
#include "App/AppModelRig.h"
#include "FeedUpdaterRig.h"

#include "Updates/AppUpdates.h"
#include "Updates/FeedUpdaterController.h"

namespace {

// Drives the updater through the application's wrapper, so that the app model's busy state decides
// when a check or an install may go ahead. The wrapper, the model and the updater share the rig's
// manual clock, and the base fixture supplies the server, keys and relauncher. While the model is
// busy, a check is refused, but an accepted download is held and released when the busy time ends.
// The base setup must run first, because the feed address and keys come from it.
class FeedUpdatesTest : public FeedUpdaterTest {
protected:
    void SetUp() override
    {
        FeedUpdaterTest::SetUp();
        rig.launch();
        information = {
            {QLatin1String(UpdateConfiguration::feedAddressKey), address("/feed.json")},
            {QLatin1String(UpdateConfiguration::publicKeyKey), QString::fromLatin1(key.publicKey().toBase64())},
        };
        // Both sides get `rig.clock`, not the base fixture's own clock. With two clocks, `rig.run`
        // would end the busy time without moving the updater's timers.
        updates = std::make_unique<AppUpdates>(rig.clock,
                                               FeedUpdaterController::factory(FeedUpdater::Setup{
                                                   rig.clock, preferences, relauncher, information, runningBuild,
                                                   installedAtHome(), QList{certificates->root}}),
                                               information);
        updates->attach(rig.model.get());
        // `feed()` dereferences the controller, so a missing one has to stop the test here.
        ASSERT_NE(updates->controller(), nullptr);
    }

    // The cast is valid because the factory given in `SetUp` makes controllers of this type.
    FeedUpdater& feed() { return static_cast<FeedUpdaterController*>(updates->controller())->feedUpdater(); }

    AppModelRig rig;
    QVariantMap information;
    // Declared last and so destroyed first, while the clock and model in `rig` still exist.
    std::unique_ptr<AppUpdates> updates;
};

TEST_F(FeedUpdatesTest, aCheckWhileBusyAsksTheFeedNothing)
{
    EXPECT_TRUE(updates->canCheck());
    EXPECT_FALSE(updates->automaticallyChecks());
    rig.model->setRattleTestUntil(rig.clock.now() + 2.5);
    updates->controller()->checkForUpdates();
    EXPECT_EQ(feed().status(), AppUpdates::busyText);
    EXPECT_EQ(server->connectionCount(), 0);
    // Being busy doesn't disable the check. The user may ask and gets the reason as a status.
    EXPECT_TRUE(updates->canCheck());
}

TEST_F(FeedUpdatesTest, anUpdateFoundWhileFreeWaitsForTheUserAndInstallsAtOnceWhenTold)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    ASSERT_FALSE(rig.model->busyForUpdates());
    checkNow(feed());
    rig.run(3);
    EXPECT_EQ(feed().state(), UpdateState::found);
    EXPECT_TRUE(relauncher.pending.empty()) << "no quit without the user's word";
    EXPECT_TRUE(server->requests("GET", "/glowmill.tar.gz").isEmpty());

    installNow(feed());
    EXPECT_EQ(feed().state(), UpdateState::installing);
    EXPECT_FALSE(updates->message().has_value());
    ASSERT_EQ(relauncher.pending.size(), 1u);
    EXPECT_EQ(relauncher.finishQuit(true), std::optional(true));
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho new\n");
}

TEST_F(FeedUpdatesTest, installAndRelaunchWhileBusyWaitsThenGoesToTheQuitPath)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    // Has to come before the model turns busy, or the check would be refused and there would be no
    // update to accept.
    updates->controller()->checkForUpdates(); // asked while free
    EXPECT_FALSE(updates->canCheck());
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed().state() == UpdateState::found; }, 20000))
        << feed().status().toStdString();
    // The manual clock stands still during the real download, so the 2.5 seconds can't run out
    // before the install is waiting.
    rig.model->setRattleTestUntil(rig.clock.now() + 2.5);
    ASSERT_TRUE(rig.model->busyForUpdates());

    feed().installUpdate();
    EXPECT_FALSE(updates->canCheck()) << "no check while it downloads";
    ASSERT_TRUE(QTest::qWaitFor([this] { return updates->installWaiting(); }, 20000)) << feed().status().toStdString();
    EXPECT_EQ(feed().state(), UpdateState::waiting);
    EXPECT_EQ(updates->message(), std::optional(AppUpdates::postponedText));
    EXPECT_TRUE(updates->canCheck());
    EXPECT_TRUE(relauncher.pending.empty());

    // Moves 3 seconds on, past the 2.5 of the rattle test. The held install then goes on without a
    // second word from the user.
    rig.run(3);
    EXPECT_FALSE(updates->message().has_value());
    EXPECT_EQ(feed().state(), UpdateState::installing);
    ASSERT_EQ(relauncher.pending.size(), 1u);
    EXPECT_EQ(relauncher.finishQuit(true), std::optional(true));
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho new\n");
}

} // namespace
