/*
 * These tests check that quitting ends the program exactly once, however many requests come in and
 * whatever cleanup is still running. The first uses a bare AppDelegate, the second a demo session,
 * and the fixture a session with a fake Bridge and a DTLS server on loopback. Each counts
 * terminate signals with a QSignalSpy, so a second end shows as a count of 2. In the slow case the
 * lamp requests never get an answer, and the quit can finish only as the test moves the rig's
 * clock forward.
 */
#include "Platform/TerminationSignals.h"
#include "ShellRig.h"
#include "support/DtlsTestServer.h"
#include "support/FakeHueBridge.h"
#include "support/TestCertificates.h"

#include <QSignalSpy>

#include <csignal>

namespace {

const QByteArray areaID = "1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6"; // the fixture's one area
const QByteArray areaPath = "/clip/v2/resource/entertainment_configuration/" + areaID;

TEST(QuitGate, RequestBeforeTheMainWindowShowedEndsAtOnce)
{
    // No window or app is built here, so there is nothing to clean up: the first request emits
    // terminate directly and finishingQuit() stays false. The second request must be swallowed.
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
    // The demo is taken as far as the countdown, so the quit has a running session to stop. The
    // session must be back at idle by the time terminate has been emitted.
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
    QMetaObject::invokeMethod(rig.menuItem("quitItem"), "triggered");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminated.isEmpty(); }, 20000));
    // Asking again after the end must not emit a second terminate. The events are processed first,
    // so that a queued one would be counted too.
    rig.app->quit();
    QCoreApplication::processEvents();
    EXPECT_EQ(terminated.size(), 1);
    EXPECT_EQ(rig.model->phase(), SessionPhase::idle);
}

// A real session against a fake Bridge on loopback whose lamp restores never answer, so the quit waits
// on the controller's own limits, on virtual time.
class SlowQuit : public ::testing::Test, public ShellRig {
protected:
    void SetUp() override
    {
        // The test later raises SIGTERM in its own process, where the default action would kill
        // the whole test run. This therefore comes before any other part is built.
        TerminationSignals::block();
        certificates = TestCertificates::make();
        ASSERT_TRUE(certificates);
        bridge = std::make_unique<FakeHueBridge>(certificates->bridge);
        bridge->routeTypicalBridge();
        bridge->route("PUT", areaPath,
                      FakeHueBridge::Answer::json(R"({"data":[{"rid":")" + areaID + R"("}],"errors":[]})"));
        // The area reports itself active, with this application's own id, in capitals, as its
        // streamer.
        bridge->route("GET", areaPath,
                      FakeHueBridge::Answer::json(
                          R"({"errors":[],"data":[{"id":")" + areaID +
                          R"(","type":"entertainment_configuration","status":"active","active_streamer":{"rid":")" +
                          QByteArray(FakeHueBridge::applicationID).toUpper() +
                          R"(","rtype":"auth_v1"},"channels":[]}]})"));
        // Every lamp write is accepted but its answer is held, so a restore stays pending and
        // heldCount() can show that the cleanup has reached the lamps.
        bridge->route("PUT", "/clip/v2/resource/light/*",
                      FakeHueBridge::Answer::json(R"({"data":[],"errors":[]})").heldBack());
        // The stream server takes the same client key as the pairing below, decoded from hex to
        // raw bytes. A mismatch would make the handshake fail.
        dtls = std::make_unique<DtlsTestServer>(QByteArray(FakeHueBridge::applicationID),
                                                QByteArray::fromHex(FakeHueBridge::clientKey));
        ASSERT_TRUE(dtls->listen());
        streamPort = dtls->port();

        const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("00e41290957ce8b5"),
                                     QString::fromLatin1(FakeHueBridge::applicationKey),
                                     QString::fromLatin1(FakeHueBridge::clientKey)};
        // The client gets the rig's clock, so its time limits run on virtual time, and the test
        // root, so it can accept the fake Bridge's certificate.
        auto client =
            HueAPI::create(clock, pairing.host, pairing, std::nullopt, bridge->port(), QList{certificates->root});
        ASSERT_TRUE(client.ok());
        QFile fixture(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const auto decoded = HueInventory::decode(fixture.readAll());
        ASSERT_TRUE(decoded.ok());
        savedConnection =
            HueReconnector::Connection{pairing, std::shared_ptr<HueAPI>(std::move(client).value()), decoded->inventory};
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open();
        connectTrainer();
        pedal(150);
        model->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == SessionPhase::countdown; }, 20000))
            << model->errorText().toStdString();
    }

    // The abandoned restore still waits on its request: the Bridge goes, and its answer arrives while
    // the clock and the client's other parts are still here.
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp failed, so some of these may never have been
        // made; resetting an empty one does nothing.
        engine.reset();
        app.reset();
        model.reset();
        savedConnection.reset();
        bridge.reset();
        QTest::qWait(200);
    }

    // Members are destroyed in reverse order, so the certificates outlast both servers.
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<FakeHueBridge> bridge;
    std::unique_ptr<DtlsTestServer> dtls;
};

TEST_F(SlowQuit, LastWindowQuitAndSigtermTogetherWaitOnceForTheLampsThenEndOnce)
{
    QSignalSpy terminated(app.get(), &GlowmillApp::terminate);
    const int stopsBefore = sound.stops;

    mainWindow()->close(); // the last window: closing it and the last-window signal both ask
    app->quit();
    raise(SIGTERM);
    // One held lamp request proves that the cleanup is under way before the state is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->heldCount() == 1; }, 20000));
    QCoreApplication::processEvents();

    EXPECT_FALSE(mainWindow()->isVisible());
    EXPECT_EQ(model->phase(), SessionPhase::stopping);
    EXPECT_EQ(sound.stops, stopsBefore + 1) << "one wait for the controller";
    EXPECT_TRUE(terminated.isEmpty()) << "the lamps are still being put back";

    // Only virtual time is left to run the controller's bounded wait.
    const double quitAt = clock.now();
    // The 10 virtual seconds are a ceiling, about 200 steps of 0.05 s, so a quit that never ends
    // fails the assertion below instead of looping forever.
    while (terminated.isEmpty() && clock.now() < quitAt + 10)
        run(0.05);
    ASSERT_EQ(terminated.size(), 1);
    EXPECT_GE(clock.now() - quitAt, AppModel::quitPollLimit) << "the slow cleanup was waited for";
    EXPECT_TRUE(QFile::exists(recoveryPath())) << "what was not restored stays for the next launch";

    raise(SIGTERM);
    app->quit();
    QTest::qWait(50);
    EXPECT_EQ(terminated.size(), 1);
}

} // namespace
