/*
 * Plays real sounds through Qt Multimedia into a private PulseAudio daemon and checks what reaches
 * it: when a stream comes and goes, its sample format, the loudness of the recording, and what is
 * logged when the server fails or is absent. SoundFX decides when to play and QtSoundOutput
 * carries the samples. The clock is the system's, so delays pass in real time and qWaitFor polls
 * while keeping the event loop running.
 */
#include "App/SoundFX/QtSoundOutput.h"
#include "App/SoundFX/SoundFX.h"
#include "Platform/SystemClock.h"

#include "support/OwnProcess.h"
#include "support/PulseAudioSandbox.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Global because a Qt message handler is a plain function pointer with no object to write to.
// Tests that read it clear it before they install the handler.
QStringList logged;

void captureSoundLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // QByteArray turns a null category into an empty array, so a message without one simply does
    // not match. Other categories are dropped, not passed on to the previous handler.
    if (QByteArray(context.category) == "com.tallowby.glowmill.sound")
        logged.append(message);
}

// Qt's sound backend reads the server's address once, when it first connects, and keeps that
// connection (or its lack) for the whole process: each test runs in a process of its own
// (ranInOwnProcess) and sets the address before anything of Qt Multimedia runs.
void useServer(const QString& address, const QString& clientConfig)
{
    // PULSE_SERVER names the socket to connect to and PULSE_CLIENTCONFIG replaces the user's
    // client.conf, which keeps the desktop's own sound server and settings out of the test.
    qputenv("PULSE_SERVER", address.toUtf8());
    qputenv("PULSE_CLIENTCONFIG", clientConfig.toUtf8());
}

TEST(QtSoundOutput, PlaysATickThroughPulseAudioAndLetsTheStreamGoThreeSecondsAfterSilence)
{
    if (ranInOwnProcess())
        return;
    PulseAudioSandbox pulse;
    if (const auto reason = pulse.start(44100))
        GTEST_SKIP() << "no private PulseAudio: " << reason->toStdString();
    useServer(pulse.serverAddress(), pulse.clientConfig());
    // An empty optional compares unequal to QStringList(), so this proves that the daemon answers
    // as well as that nothing plays yet.
    ASSERT_EQ(pulse.sinkInputs(), QStringList());

    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureSoundLog);
    SystemClock clock;
    {
        SoundFX sound(clock, std::make_unique<QtSoundOutput>());
        sound.post(SoundCue::tick);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pulse.sinkInputs().value_or(QStringList()).size() == 1; }, 20000))
            << pulse.sinkInputDetails().toStdString();
        // Mono float at the device's own rate, into the null sink.
        const QString details = pulse.sinkInputDetails();
        EXPECT_TRUE(details.contains(QStringLiteral("float32le 1ch 44100Hz"))) << details.toStdString();

        QElapsedTimer sinceSilence;
        // Started before stopSoon(), so the measured time covers the whole delay; the 100 ms below
        // 3 s admit a timer that fires slightly early.
        sinceSilence.start();
        sound.stopSoon();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pulse.sinkInputs() == QStringList(); }, 30000))
            << pulse.sinkInputDetails().toStdString();
        EXPECT_GE(sinceSilence.elapsed(), 2900) << "gone no earlier than 3 s after the silence";

        // And it comes back with the next sound.
        sound.post(SoundCue::go);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pulse.sinkInputs().value_or(QStringList()).size() == 1; }, 20000));
    }
    // The second stream was still playing with no stop asked for, so here it is the destruction of
    // `sound` that has to end it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse.sinkInputs() == QStringList(); }, 20000))
        << "the stream ends with the sound";
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList());
}

TEST(QtSoundOutput, TheSamplesReachTheDeviceAtEightyPercentVolume)
{
    if (ranInOwnProcess())
        return;
    constexpr int rate = 48000;
    PulseAudioSandbox pulse;
    if (const auto reason = pulse.start(rate))
        GTEST_SKIP() << "no private PulseAudio: " << reason->toStdString();
    useServer(pulse.serverAddress(), pulse.clientConfig());
    // Recording starts before there is any sound, so the first non-zero sample marks where the
    // stream begins.
    ASSERT_TRUE(pulse.startRecording(rate));

    SystemClock clock;
    SoundFX sound(clock, std::make_unique<QtSoundOutput>());
    sound.setLevels(1, 0);
    // The hum settles within 0.25 s of its first sample; look at the quarter second after that.
    const auto start = [](const QList<float>& samples) {
        // While there are only zeros this is the size of the list, so the wait below counts 0
        // samples of sound and goes on.
        return std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; }) - samples.begin();
    };
    QList<float> recorded;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            recorded = pulse.recorded();
            // More than 48000 samples after the start are awaited; the window read below ends
            // 24000 after it, so its iterators stay in range.
            return recorded.size() - start(recorded) > rate;
        },
        20000))
        << recorded.size() << " samples recorded";
    const qsizetype from = start(recorded) + rate / 4;
    const float played = *std::max_element(recorded.begin() + from, recorded.begin() + from + rate / 4);

    // The same hum straight from the voices, without the output's volume. Both peaks come from
    // samples 12000 to 23999 after the start, so their ratio is the volume alone.
    SoundVoices reference(rate);
    SoundShared full;
    full.hum = SoundShared::levelBits(1.0);
    std::vector<float> made(rate / 2);
    reference.render(made, full);
    const float peak = *std::max_element(made.begin() + rate / 4, made.end());
    EXPECT_NEAR(played / peak, QtSoundOutput::volume, 0.02);
}

TEST(QtSoundOutput, AServerThatGoesAwayIsLoggedAndTheNextSoundTriesAgain)
{
    if (ranInOwnProcess())
        return;
    PulseAudioSandbox pulse;
    if (const auto reason = pulse.start())
        GTEST_SKIP() << "no private PulseAudio: " << reason->toStdString();
    useServer(pulse.serverAddress(), pulse.clientConfig());

    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureSoundLog);
    SystemClock clock;
    auto output = std::make_unique<QtSoundOutput>();
    QtSoundOutput* raw = output.get();
    SoundFX sound(clock, std::move(output));
    sound.setLevels(0.5, 0);
    // The stream has to be up before the daemon goes; otherwise this would test a server that was
    // never reached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulse.sinkInputs().value_or(QStringList()).size() == 1; }, 20000));

    pulse.stopDaemon();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !logged.isEmpty(); }, 20000));
    // value(0) gives an empty string when nothing was logged, so a timeout above fails here too
    // instead of reading past the end.
    EXPECT_EQ(logged.value(0), QStringLiteral("audio engine failed: the output device is unusable"));
    EXPECT_FALSE(raw->isActive());
    // Qt 6.4 does not reach a sound server again once its connection broke, so what follows may fail
    // too: what counts is that the next sound starts again rather than staying silent for good.
    sound.post(SoundCue::tick);
    // Asked straight after post(), before the event loop can deliver a new failure, so it sees the
    // attempt itself.
    EXPECT_TRUE(raw->isActive());
    qInstallMessageHandler(previous);
}

TEST(QtSoundOutput, WithNoSoundServerItIsSilentWithoutALogLine)
{
    if (ranInOwnProcess())
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath("client.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Without this the PulseAudio client library may launch a daemon of its own when it finds
    // none.
    config.write("autospawn = no\n");
    config.close();
    useServer(QStringLiteral("unix:") + dir.filePath("nothing-listens-here"), config.fileName());

    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureSoundLog);
    SystemClock clock;
    auto output = std::make_unique<QtSoundOutput>();
    QtSoundOutput* raw = output.get();
    SoundFX sound(clock, std::move(output));
    // A rate of 0 is how the output says that there is no device, and SoundFX then starts nothing.
    EXPECT_EQ(raw->preferredRate(), 0);
    sound.post(SoundCue::tick);
    sound.setLevels(1, 1);
    EXPECT_FALSE(raw->isActive());
    // Leaves the handler in place for a while, so that a failure reported late from the event loop
    // would still be caught.
    QTest::qWait(200);
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList());
}

} // namespace
