/*
 * Drives SoundFX with a fake output and a hand-moved clock, so starts, the three-second stop and
 * failures are checked without a device or real waiting. A cue or a level above 0 goes into the
 * shared words and starts the output, which is handed a source callback; pull() then takes the
 * device's part and calls it. stopSoon() leaves a stop on the clock, which clock.advance() brings
 * due and a new sound cancels.
 */
#include "App/SoundFX/SoundFX.h"
#include "App/SoundFX/SoundPullDevice.h"

#include "support/AllocationCounter.h"
#include "support/ManualClock.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// An output on virtual time: the test decides the device's rate, pulls the samples itself and fails a
// start when it wants to.
class FakeSoundOutput final : public SoundOutput {
public:
    // Kept outside the output, which SoundFX takes over, so a test can still read what happened
    // after `sound` is gone.
    struct State {
        // 0 stands for a machine without an output device.
        int rate = 48000;
        int starts = 0;
        int stops = 0;
        int startedRate = 0;
        bool active = false;
        Source source;
    };

    explicit FakeSoundOutput(State& state) : m_state(state) {}

    int preferredRate() override { return m_state.rate; }
    void start(int rate, Source source) override
    {
        ++m_state.starts;
        m_state.startedRate = rate;
        m_state.active = true;
        m_state.source = std::move(source);
    }
    bool isActive() const override { return m_state.active; }
    void stop() override
    {
        // Counts only a stop that ends a running stream. fail() comes through here as well and so
        // adds one.
        if (m_state.active)
            ++m_state.stops;
        m_state.active = false;
        // Leaves pull() with nothing to call until the next start() brings a new source.
        m_state.source = nullptr;
    }

    // What the real output does when its stream fails: inactive first, then the report.
    void fail(const QString& description)
    {
        stop();
        emit failed(description);
    }

private:
    State& m_state;
};

QStringList logged;

void captureSoundLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only QtCriticalMsg becomes "error"; a warning comes out as "other", so a failure logged at
    // the wrong level breaks the comparison.
    if (QByteArray(context.category) == "com.tallowby.glowmill.sound")
        logged.append(QStringLiteral("%1 %2").arg(type == QtCriticalMsg ? "error" : "other", message));
}

class SoundFXTest : public testing::Test {
protected:
    SoundFXTest()
    {
        auto output = std::make_unique<FakeSoundOutput>(state);
        // Taken before the move, since `output` is null afterwards.
        fake = output.get();
        sound = std::make_unique<SoundFX>(clock, std::move(output));
        logged.clear();
        previousHandler = qInstallMessageHandler(captureSoundLog);
    }
    // Runs before the members are destroyed, so nothing logged while `sound` goes away is
    // captured.
    ~SoundFXTest() override { qInstallMessageHandler(previousHandler); }

    // Has the source fill `count` samples on the test's own thread. It needs a running stream,
    // because a stop clears the source.
    std::vector<float> pull(std::size_t count)
    {
        std::vector<float> out(count);
        state.source(out);
        return out;
    }
    static bool silent(const std::vector<float>& samples)
    {
        return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
    }
    // A level is shared as the bits of a double in an integer word, hence the cast back.
    double hum() const { return std::bit_cast<double>(sound->shared().hum.load()); }
    double crackle() const { return std::bit_cast<double>(sound->shared().crackle.load()); }

    // `clock` and `state` come before `sound` because members are destroyed in reverse order: the
    // SoundFX and its output still refer to both while they go.
    ManualClock clock;
    FakeSoundOutput::State state;
    FakeSoundOutput* fake = nullptr;
    std::unique_ptr<SoundFX> sound;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(SoundFXTest, OnlyALevelAboveZeroStartsTheOutputAtTheDevicesRate)
{
    // `sound` was built while the rate was 48000, so the 44100 expected below shows that the rate
    // is asked for when a stream starts.
    state.rate = 44100;
    sound->setLevels(0, 0);
    sound->setLevels(-0.5, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(state.starts, 0);

    sound->setLevels(0.25, 0);
    EXPECT_EQ(state.starts, 1);
    EXPECT_EQ(state.startedRate, 44100);
    sound->setLevels(0, 0.25);
    EXPECT_EQ(state.starts, 1) << "one stream while it runs";
}

// `name` becomes the end of the test's name, so it must be unique and made of letters and digits.
struct LevelCase {
    const char* name;
    double given;
    double stored;
};

class SoundFXLevels : public SoundFXTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(SoundFXLevels, AreStoredHeldToZeroToOne)
{
    sound->setLevels(GetParam().given, GetParam().given);
    // The bits are compared because -0.0 == 0.0 holds for doubles: a minus sign that was kept
    // would pass a plain comparison, though its word is 0x8000000000000000 and not 0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(hum()), std::bit_cast<std::uint64_t>(GetParam().stored));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(crackle()), std::bit_cast<std::uint64_t>(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundFXLevels,
    testing::Values(LevelCase{"AboveOneIsOne", 1.7, 1.0}, LevelCase{"BelowZeroIsZero", -0.2, 0.0},
                    LevelCase{"InRangeAsGiven", 0.25, 0.25},
                    LevelCase{"NaNIsZero", std::numeric_limits<double>::quiet_NaN(), 0.0},
                    // -0.0 would leave a set bit in a word that must be all zero for the delayed stop.
                    LevelCase{"NegativeZeroIsPositiveZero", -0.0, 0.0},
                    LevelCase{"InfinityIsOne", std::numeric_limits<double>::infinity(), 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundFXTest, AStreamThatIsNoLongerWantedStopsThreeSecondsAfterTheLastStopSoon)
{
    sound->post(SoundCue::tick);
    sound->stopSoon();
    clock.advance(2.0);
    sound->stopSoon();
    // Now at 4.99 s in all. The first call's stop would have come at 3 s; the second's is due at 5
    // s.
    clock.advance(2.99);
    EXPECT_TRUE(state.active) << "counted from the second call";
    clock.advance(0.01);
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.stops, 1);
    // The first stop was replaced, not left on the clock to fire into nothing.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(SoundFXTest, ASoundWithinTheThreeSecondsKeepsTheStreamRunning)
{
    sound->post(SoundCue::tick);
    sound->stopSoon();
    clock.advance(2.5);
    // At 2.5 s, half a second before the stop is due; the advance to 12.5 s would reveal one that
    // was merely put off.
    sound->post(SoundCue::go);
    clock.advance(10);
    EXPECT_TRUE(state.active) << "a cue";

    sound->stopSoon();
    clock.advance(1);
    sound->setLevels(0.1, 0);
    clock.advance(10);
    EXPECT_TRUE(state.active) << "a level above 0";
    EXPECT_EQ(state.starts, 1);
    EXPECT_EQ(state.stops, 0);
}

TEST_F(SoundFXTest, ALevelStillSetWhenTheDelayEndsKeepsTheStreamRunning)
{
    sound->setLevels(0, 0.4);
    sound->stopSoon();
    // The level was set before stopSoon(), so nothing has cancelled the stop. It does come due,
    // finds the crackle at 0.4 and leaves the stream alone.
    clock.advance(3);
    EXPECT_TRUE(state.active);
    // Nothing else stops it later: the controller asks again once it wants silence.
    sound->setLevels(0, 0);
    clock.advance(10);
    EXPECT_TRUE(state.active);
    sound->stopSoon();
    clock.advance(3);
    EXPECT_FALSE(state.active);
}

TEST_F(SoundFXTest, ANewStreamHasFreshVoices)
{
    sound->setLevels(1, 0);
    // One second of samples settles the hum, so a voice carried over into the next stream would
    // show at once in its first sample.
    pull(48000);
    sound->setLevels(0, 0);
    sound->stopSoon();
    clock.advance(3);
    ASSERT_FALSE(state.active);

    sound->setLevels(1, 0);
    ASSERT_TRUE(state.active);
    const auto first = pull(1);
    // The hum fades in from 0 again: its first sample is far below the level of a settled hum.
    EXPECT_LT(std::abs(first[0]), 0.001f);
}

TEST_F(SoundFXTest, PullingSamplesAllocatesNothing)
{
    sound->setLevels(1, 1);
    sound->post(SoundCue::poof);
    std::vector<float> out(4800);
    SoundPullDevice device(state.source);
    // Unbuffered keeps QIODevice from filling a read buffer of its own, which would allocate
    // during the counted read.
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    // 4800 float samples of 4 bytes each, as many as `out` holds.
    std::vector<char> bytes(19200);
    sound->post(SoundCue::win);
    // Counting begins once the buffers, the device and the cues are in place, so only the two
    // pulls below are measured.
    const AllocationCounter counter;
    state.source(out);
    EXPECT_EQ(device.read(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    EXPECT_EQ(counter.count(), 0u) << "the output's thread must never wait on the allocator";
}

TEST_F(SoundFXTest, WithNoOutputDeviceItIsSilentAndLogsNothing)
{
    state.rate = 0;
    sound->post(SoundCue::poof);
    sound->setLevels(1, 1);
    EXPECT_EQ(state.starts, 0);
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(hum(), 1.0) << "the levels are kept for when an output can run";
}

TEST_F(SoundFXTest, CuesPostedWhileNoOutputCouldRunAreDroppedWhenOneStarts)
{
    state.rate = 0;
    sound->post(SoundCue::poof);
    sound->post(SoundCue::win);
    state.rate = 48000;
    sound->post(SoundCue::tick);
    ASSERT_TRUE(state.active);
    // The cues are bits of one word, so equality with the tick's bit shows that poof and win are
    // gone from it.
    EXPECT_EQ(sound->shared().pending.load(), std::uint32_t(SoundCue::tick)) << "the caller's own cue stays";

    // What sounds is the tick alone.
    SoundVoices reference(48000);
    SoundShared tickOnly;
    tickOnly.pending = SoundVoices::tickBit;
    std::vector<float> expected(48000 * 2);
    reference.render(expected, tickOnly);
    // Exact equality is meant: fresh voices given the same rate and the same pending word must
    // make the same 96000 samples.
    EXPECT_EQ(pull(48000 * 2), expected);
}

TEST_F(SoundFXTest, AFailedStartIsLoggedAndTriedAgainWithTheNextSound)
{
    sound->post(SoundCue::tick);
    ASSERT_EQ(state.starts, 1);
    fake->fail("the output device could not be opened");
    EXPECT_EQ(logged, QStringList{"error audio engine failed: the output device could not be opened"});

    sound->setLevels(0, 0);
    EXPECT_EQ(state.starts, 1) << "silence tries nothing";
    sound->post(SoundCue::go);
    EXPECT_EQ(state.starts, 2);
    EXPECT_TRUE(state.active);
    // Still the one line from the first failure; a start that succeeds logs nothing.
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(SoundFXTest, AStopDueAfterAFailureDoesNotStopTheStreamThatReplacedIt)
{
    sound->post(SoundCue::tick);
    sound->stopSoon();
    fake->fail("the output device is unusable");
    sound->ensureRunning(); // cancels the pending stop, as every sound does
    // Passes the 3 s at which the stop asked for on the first stream was due. No level is set, so
    // a stop still pending would end the second stream here.
    clock.advance(10);
    EXPECT_TRUE(state.active);
    EXPECT_EQ(state.starts, 2);
}

TEST_F(SoundFXTest, GoingAwayStopsTheStream)
{
    sound->post(SoundCue::tick);
    sound->stopSoon();
    sound.reset();
    EXPECT_FALSE(state.active);
    // A stop left on the clock would later call into a SoundFX that no longer exists.
    EXPECT_EQ(clock.pendingCount(), 0u) << "the delayed stop went with it";
}

} // namespace
