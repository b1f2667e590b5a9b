/*
 * Checks on a private session bus that announcements are spoken only while the accessibility
 * status reports a screen reader. A mock launcher owns that status, AtSpiScreenReader follows it
 * over the bus, and Announcer asks the reader before it hands text to a fake engine that records
 * it. Status changes arrive asynchronously, so the tests wait for a condition where a change is
 * due and make round trips where none is. The last test leaves the bus aside and drives the real
 * speech engine with nothing to connect to.
 */
#include "Platform/Announcer.h"
#include "Platform/AtSpiScreenReader.h"
#include "Platform/QtSpeechEngine.h"

#include "support/FakeSpeechEngine.h"
#include "support/PrivateBus.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Bus name, object path and interface of the accessibility status are three separate strings; the
// property ScreenReaderEnabled belongs to the interface, not to the bus name.
const QString launcher = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString status = QStringLiteral("org.a11y.Status");

class AnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine that cannot start a bus
        // reports a skip and not a failure.
        if (const auto reason = m_session.start())
            GTEST_SKIP() << "no private bus: " << reason->toStdString();
    }

    void startLauncher(bool screenReader)
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(m_session.startTemplate(launcher, QStringLiteral("a11y_status.py"),
                                            {{QStringLiteral("ScreenReaderEnabled"), screenReader}}))
            << m_session.error().toStdString();
    }

    bool setScreenReader(bool enabled)
    {
        // True means that the mock answered the call, not that the screen reader object has seen
        // the change yet. Callers wait for running() afterwards.
        return m_session
                   .mock(launcher, launcherPath, QStringLiteral("UpdateProperties"),
                         {status, QVariantMap{{QStringLiteral("ScreenReaderEnabled"), enabled}}})
                   .type() == QDBusMessage::ReplyMessage;
    }

    PrivateBus m_session;
    FakeSpeechEngine m_speech;
};

TEST_F(AnnouncerTest, SpeaksOnlyWhileAScreenReaderRuns)
{
    startLauncher(false);
    AtSpiScreenReader screenReader(m_session.connection());
    Announcer announcer(screenReader, m_speech);
    // No change is expected here, so there is no condition to wait for. The round trips give the
    // reader's first exchange with the launcher time to finish before the silence is checked.
    ASSERT_TRUE(m_session.roundTrip(launcher));
    ASSERT_TRUE(m_session.roundTrip(launcher));
    announcer.announce(QStringLiteral("Go! You are the generator."));
    EXPECT_TRUE(m_speech.spoken.isEmpty());

    // The spy starts after the initial state has settled, so it counts just the switch on and the
    // switch off below.
    QSignalSpy changed(&screenReader, &ScreenReader::runningChanged);
    ASSERT_TRUE(setScreenReader(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenReader.running(); }, 20000));
    announcer.announce(QStringLiteral("3"));
    announcer.announce(QStringLiteral("Paused. "));

    ASSERT_TRUE(setScreenReader(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screenReader.running(); }, 20000));
    announcer.announce(QStringLiteral("Putting your lights back."));

    EXPECT_EQ(m_speech.spoken, (QStringList{QStringLiteral("3"), QStringLiteral("Paused. ")}))
        << "spoken as given, the trailing space included";
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(AnnouncerTest, FollowsAScreenReaderThatRunsAtStartAndTheLauncherComingAndGoing)
{
    startLauncher(true);
    AtSpiScreenReader screenReader(m_session.connection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenReader.running(); }, 20000));

    // The launcher leaves the bus without reporting the property as false first, so the reader has
    // to notice the loss of the name itself.
    ASSERT_TRUE(m_session.stopService(launcher));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screenReader.running(); }, 20000)) << "no launcher, no screen reader";

    // The same reader object has to find the new launcher and read its status again; no property
    // change is sent for it.
    startLauncher(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenReader.running(); }, 20000));
}

TEST_F(AnnouncerTest, IgnoresStatusChangesFromAnyoneButTheLauncher)
{
    startLauncher(false);
    // The stranger uses the launcher's own path and interface, so the sender is all that tells its
    // signal from a real one.
    ASSERT_TRUE(m_session.startObject(QStringLiteral("org.example.Stranger"), launcherPath, status));
    AtSpiScreenReader screenReader(m_session.connection());
    ASSERT_TRUE(m_session.roundTrip(launcher));

    ASSERT_TRUE(m_session.emitSignal(
        QStringLiteral("org.example.Stranger"), launcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), QStringLiteral("sa{sv}as"),
        {status, QVariantMap{{QStringLiteral("ScreenReaderEnabled"), true}}, QStringList{}}));
    // A wait for running() to stay false would prove nothing early, so a round trip to the sender
    // gives its signal time to get through first.
    ASSERT_TRUE(m_session.roundTrip(QStringLiteral("org.example.Stranger")));
    EXPECT_FALSE(screenReader.running());
}

// Real Qt TextToSpeech with nothing to speak through: silent, and nothing fails or hangs.
TEST(QtSpeechEngineTest, StaysSilentWithoutAnEngineOrWithoutSpeechDispatcher)
{
    QTemporaryDir dir;
    // speech-dispatcher's client library: a socket nobody listens on, and no daemon started for it.
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(dir.filePath(QStringLiteral("speechd.sock"))));
    qputenv("SPEECHD_CMD", "/bin/false");
    // The first name matches no engine plugin; the second asks for the speech-dispatcher one,
    // which then finds no server.
    for (const QString& engine : {QStringLiteral("glowmill-no-such-engine"), QStringLiteral("speechd")}) {
        SCOPED_TRACE(engine.toStdString());
#if defined(__SANITIZE_ADDRESS__)
        // speech-dispatcher's client library leaks the error text of each failed connection, inside
        // glib where the leak checker's stack cannot reach to name it.
        __lsan::ScopedDisabler libspeechdLeaks;
#endif
        QtSpeechEngine speech(engine);
        speech.say(QStringLiteral("Go! You are the generator."));
        // Runs the event loop, so that a late failure of the engine can arrive between two
        // phrases. The test expects no particular state: it passes if each call returns, the one
        // with a null string included.
        QTest::qWait(50);
        speech.say(QStringLiteral("3"));
        speech.say(QString());
    }
}

} // namespace
