/*
 * Checks the bytes of the frames that HueStreamPacket::encode builds, and which ids and channels
 * it refuses with an empty optional. A frame is a 52-byte header (nine bytes of text, seven bytes
 * with the sequence at offset 11, then the 36 characters of the area id) followed by seven bytes
 * for each channel: its id and three big-endian 16-bit components. The id can be given as text, or
 * checked once by HueStreamHeader::forArea and reused; both ways must give equal frames. The
 * rounding test compares the encoder with a plain std::round over a large set of probes. Fixtures
 * at namespace scope are built in the order they stand, so later tables may use earlier constants.
 */
#include "GeneratorCore/Hue/HueStreamPacket.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Channel = HueStreamPacket::Channel;

// The one well-formed id of the refusal tests: a refused case that carries exactly this text is
// taken to have bad channels instead.
const QString areaID = QStringLiteral("1a8d99cc-967b-44f2-9202-43f976c0fa6b");

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The six colour bytes of a one-channel frame.
QByteArray colourBytes(RGB colour)
{
    const std::vector<Channel> channels{{1, colour}};
    const auto frame = HueStreamPacket::encode(areaID, 0, channels);
    // Text that is not hex can match no expected bytes, so a refused colour fails the comparison
    // instead of reading an empty optional.
    if (!frame)
        return "absent";
    // Skips the 52 header bytes and the channel's id byte, which leaves three components of two
    // bytes, such as "80 00 00 00 00 00" for red at 0.5.
    return frame->mid(53).toHex(' ');
}

} // namespace

TEST(HueStreamPacket, TwoChannelFrameByteForByte)
{
    // Mixed letter case in the id is sent as given.
    const QString mixedCaseID = QStringLiteral("1A8D99cc-967b-44F2-9202-43f976c0fa6b");
    // The values cover rounding and both clamps: 0.5 * 65535 = 32767.5 becomes 0x8000, 0.25 gives
    // 16383.75 and so 0x4000, -0.2 becomes 0 and 1.7 becomes 0xffff. The ids 4 and 0 are out of
    // order, so sorting would show.
    const QList<Channel> channels{{4, {1, 0.5, -0.2}}, {0, {0.25, 1.7, 0}}};
    const auto frame = HueStreamPacket::encode(mixedCaseID, 0xA7, channels);
    ASSERT_TRUE(frame);
    // 52 header bytes and two channels of seven.
    EXPECT_EQ(frame->size(), 66);
    const QByteArray expected = QByteArray("HueStream") + QByteArray::fromHex("02 00 a7 00 00 00 00") +
                                QByteArray("1A8D99cc-967b-44F2-9202-43f976c0fa6b") +
                                QByteArray::fromHex("04 ffff 8000 0000"
                                                    "00 4000 ffff 0000");
    // Compared as spaced hex so that a failure shows which byte differs.
    EXPECT_EQ(frame->toHex(' '), expected.toHex(' '));
}

TEST(HueStreamPacket, SequenceIsWrittenUnchanged)
{
    const std::vector<Channel> channels{{1, RGB::warm}};
    // 254 and 255 need the cast to unsigned char: where char is signed, the byte 0xff would read
    // as -1.
    for (int sequence : {0, 1, 254, 255})
        EXPECT_EQ(static_cast<unsigned char>(HueStreamPacket::encode(areaID, sequence, channels)->at(11)), sequence);
}

TEST(HueStreamPacket, ChannelsKeepTheCallersOrderWithoutALimitOnTheirNumber)
{
    // More channels than an area of the program has, and the full id range, are still one frame.
    std::vector<Channel> channels;
    // The counter is an int because an eight-bit unsigned one could never drop below 0 and the
    // loop would not end. Each id occurs once, as a repeated id would make the encoder refuse the
    // frame.
    for (int id = 255; id >= 0; --id)
        channels.push_back({static_cast<std::uint8_t>(id), RGB::black});
    const auto frame = HueStreamPacket::encode(areaID, 0, channels);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 52 + 7 * 256);
    EXPECT_EQ(static_cast<unsigned char>(frame->at(52)), 255);
    // Channel n starts at 52 + 7 * n, so the last of the 256 has its id at offset 1837.
    EXPECT_EQ(static_cast<unsigned char>(frame->at(52 + 7 * 255)), 0);
}

struct ComponentCase {
    std::string name;
    double value;
    QByteArray bytes; // the two bytes, in hex
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of a
// dump of the struct's bytes.
void PrintTo(const ComponentCase& c, std::ostream* os)
{
    *os << c.name;
}

class HueStreamPacketComponent : public testing::TestWithParam<ComponentCase> {};

// The two components left at zero show that a value is not spilled into its neighbours.
TEST_P(HueStreamPacketComponent, IsWrittenBigEndian)
{
    const ComponentCase& c = GetParam();
    // The same value in each of the three places.
    EXPECT_EQ(colourBytes({c.value, 0, 0}), c.bytes + " 00 00 00 00");
    EXPECT_EQ(colourBytes({0, c.value, 0}), "00 00 " + c.bytes + " 00 00");
    EXPECT_EQ(colourBytes({0, 0, c.value}), "00 00 00 00 " + c.bytes);
}

// Out-of-range but finite values are clamped, while values that are not finite belong to the
// refused cases below. 0.4 / 65535 scales to about 0.4 and rounds to 0, 0.5 / 65535 rounds up to
// 1, and 1 - 1e-12 scales to just under 65535 and rounds up to it.
const ComponentCase componentCases[] = {ComponentCase{"Zero", 0, "00 00"},
                                        ComponentCase{"MinusZero", -0.0, "00 00"},
                                        ComponentCase{"Negative", -0.2, "00 00"},
                                        ComponentCase{"MinusHuge", -1e300, "00 00"},
                                        ComponentCase{"HalfRoundsUp", 0.5, "80 00"}, // 32767.5
                                        ComponentCase{"BelowHalfStepIsZero", 0.4 / 65535, "00 00"},
                                        ComponentCase{"HalfStepRoundsUp", 0.5 / 65535, "00 01"},
                                        ComponentCase{"Quarter", 0.25, "40 00"},
                                        ComponentCase{"One", 1.0, "ff ff"},
                                        ComponentCase{"JustBelowOne", 1 - 1e-12, "ff ff"},
                                        ComponentCase{"AboveOne", 1.7, "ff ff"},
                                        ComponentCase{"Huge", 1e300, "ff ff"}};

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Values, HueStreamPacketComponent, testing::ValuesIn(componentCases),
                         [](const auto& info) { return info.param.name; });

struct RefusedCase {
    std::string name;
    QString areaID;
    std::vector<Channel> channels;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class HueStreamPacketRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(HueStreamPacketRefused, GivesNoFrame)
{
    // The id and the channels go in together here, so a fault in either one must leave the result
    // empty.
    EXPECT_EQ(HueStreamPacket::encode(GetParam().areaID, 0, GetParam().channels), std::nullopt);
}

TEST_P(HueStreamPacketRefused, GivesNoHeaderOrNoFrameFromTheHeader)
{
    // A bad id is refused when the header is made; bad channels when a frame is made from it.
    const auto header = HueStreamHeader::forArea(GetParam().areaID);
    // This comparison decides which kind of case it is. A case meant to fail by its channels must
    // therefore use areaID letter for letter: even its upper-case form would be expected to give
    // no header.
    if (GetParam().areaID != areaID) {
        EXPECT_EQ(header, std::nullopt);
        return;
    }
    ASSERT_TRUE(header);
    EXPECT_EQ(HueStreamPacket::encode(*header, 0, GetParam().channels), std::nullopt);
}

// Must stay above refusedCases, which copies it during initialisation.
const std::vector<Channel> oneChannel{{3, RGB::warm}};

// Several bad ids keep the right length of 36, so a length check alone would let them through: the
// leading space replaces the last character, and the misplaced hyphen sits at index 7 instead of
// 8. The repeated channel id 3 has a 4 between its two uses, so comparing neighbours is not
// enough, and the not-a-number red sits in the second channel, so checking the first is not
// enough.
const RefusedCase refusedCases[] = {
    RefusedCase{"IdWithoutHyphens", QStringLiteral("1a8d99cc967b44f2920243f976c0fa6b"), oneChannel},
    RefusedCase{"IdWithTrailingSpace", areaID + u' ', oneChannel},
    RefusedCase{"IdWithLeadingSpace", u' ' + areaID.left(35), oneChannel},
    RefusedCase{"IdInBraces", u'{' + areaID + u'}', oneChannel},
    RefusedCase{"IdWithNonHexDigit", QStringLiteral("1a8d99cc-967b-44f2-9202-43f976c0fa6g"), oneChannel},
    RefusedCase{"IdWithMisplacedHyphen", QStringLiteral("1a8d99c-c967b-44f2-9202-43f976c0fa6b"), oneChannel},
    // 36 characters, but neither hex digits nor 36 bytes of UTF-8.
    RefusedCase{"IdWithFullWidthDigit", QStringLiteral("\uFF11a8d99cc-967b-44f2-9202-43f976c0fa6b"), oneChannel},
    RefusedCase{"EmptyId", QString(), oneChannel}, RefusedCase{"NoChannels", areaID, {}},
    RefusedCase{"TwoChannelsWithIdThree", areaID, {{3, RGB::warm}, {4, RGB::warm}, {3, RGB::black}}},
    RefusedCase{"RedNotANumber", areaID, {{1, RGB::warm}, {2, {notANumber, 0, 0}}}},
    RefusedCase{"GreenInfinite", areaID, {{1, {0, infinity, 0}}}},
    RefusedCase{"BlueMinusInfinite", areaID, {{1, {0, 0, -infinity}}}}};

INSTANTIATE_TEST_SUITE_P(Cases, HueStreamPacketRefused, testing::ValuesIn(refusedCases),
                         [](const auto& info) { return info.param.name; });

TEST(HueStreamPacket, UpperCaseIdIsAccepted)
{
    EXPECT_TRUE(HueStreamPacket::encode(areaID.toUpper(), 0, oneChannel));
}

TEST(HueStreamPacket, EncodingAllocatesOnlyTheFrameAtItsFinalSize)
{
    // Filled before the counter is made, so that the growth of this vector is not counted against
    // the encoder.
    std::vector<Channel> channels;
    for (std::uint8_t id = 0; id < 10; ++id)
        channels.push_back({id, RGB::warm.scaled(id / 10.0)});

    AllocationCounter counter;
    const auto frame = HueStreamPacket::encode(areaID, 9, channels);
    // The byte buffer comes from malloc, which the counter does not see: nothing else is allocated, and
    // the buffer is made once at its final size rather than grown.
    EXPECT_EQ(counter.count(), 0u);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 52 + 7 * 10);
    // Equal capacity and size, 122 bytes here, show that no room was reserved beyond the frame.
    EXPECT_EQ(frame->capacity(), frame->size());
}

namespace {

// The form the encoder used before its rounding was made cheaper: kept here as the reference.
unsigned referenceComponent(double component)
{
    // Negative values are cut off before the conversion to unsigned, and the cap at 1.0 keeps the
    // product within 65535. std::round takes halves away from zero, so 0.5 gives 32767.5 and then
    // 32768. Callers must not pass a value that is not a number.
    return component < 0 ? 0u : static_cast<unsigned>(std::round(std::min(component, 1.0) * 65535));
}

// Every step's centre and both of its halves, each with its nearest doubles on either side, the
// values whose product with 65535 is a half exactly, and the extremes.
std::vector<double> roundingProbes()
{
    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it gives 1.0 in double
    // arithmetic, so rounding by adding a half and truncating would yield 1 where std::round
    // yields 0. Divided by 65535, it brings the scaled value close to that spot.
    std::vector<double> probes{0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::epsilon(),
                               0.49999999999999994,
                               0.49999999999999994 / 65535,
                               0.5,
                               std::nextafter(1.0, 0.0),
                               1.0,
                               std::nextafter(1.0, 2.0),
                               2.0,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               -1.0};
    // Adds seven probes for each value: itself and three doubles on either side. The bounds -1.0
    // and 2.0 only give std::nextafter its direction.
    const auto withNeighbours = [&](double value) {
        double below = value;
        double above = value;
        for (int i = 0; i < 3; ++i) {
            below = std::nextafter(below, -1.0);
            above = std::nextafter(above, 2.0);
            probes.push_back(below);
            probes.push_back(above);
        }
        probes.push_back(value);
    };
    // The last step's upper half, 65535.5 / 65535, lies above 1 and so probes the clamp as well.
    for (int step = 0; step <= 65535; ++step) {
        withNeighbours(step / 65535.0);
        withNeighbours((step + 0.5) / 65535.0);
    }
    // Components whose scaled value is a half exactly, found next to the quotient.
    for (int step = 0; step < 65535; step += 7) {
        // Division rounds, so the quotient times 65535 need not return the exact half. The loop
        // tries the double below the quotient, the quotient itself and the double above, and keeps
        // those that do.
        double c = std::nextafter((step + 0.5) / 65535.0, -1.0);
        for (int i = 0; i < 3; ++i, c = std::nextafter(c, 2.0)) {
            if (c * 65535 == step + 0.5)
                probes.push_back(c);
        }
    }
    // The fixed seed repeats the same probes on each run, and the range from -0.1 to 1.1 includes
    // values that must be clamped at both ends.
    std::mt19937_64 random(18);
    std::uniform_real_distribution<double> unit(-0.1, 1.1);
    for (int i = 0; i < 100000; ++i)
        probes.push_back(unit(random));
    return probes;
}

} // namespace

TEST(HueStreamPacket, RoundingMatchesStdRoundOfTheScaledComponent)
{
    const std::vector<double> probes = roundingProbes();
    const HueStreamHeader header = *HueStreamHeader::forArea(areaID);
    std::size_t exactHalves = 0;
    for (const double probe : probes) {
        const double scaled = std::min(std::max(probe, 0.0), 1.0) * 65535;
        // Exact comparison is right here: subtracting the floor of a value in this range loses no
        // bits.
        if (scaled - std::floor(scaled) == 0.5)
            ++exactHalves;
    }
    // Without enough exact halves, an encoder that rounds halves down could pass unnoticed.
    ASSERT_GT(exactHalves, 1000u) << "the probes must hold many exact halves";

    // 255 components to a frame: 85 channels of three.
    for (std::size_t first = 0; first < probes.size(); first += 255) {
        std::vector<Channel> channels;
        for (std::size_t i = first; i < std::min(first + 255, probes.size()); i += 3) {
            // Fills the last channel with zeros when the number of probes is not a multiple of
            // three.
            const auto at = [&](std::size_t k) { return k < probes.size() ? probes[k] : 0.0; };
            // The channel's index serves as its id, 0 to 84, which keeps the ids in a frame
            // distinct as the encoder requires.
            channels.push_back({static_cast<std::uint8_t>(channels.size()), {at(i), at(i + 1), at(i + 2)}});
        }
        const auto frame = HueStreamPacket::encode(header, 0, channels);
        ASSERT_TRUE(frame);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const RGB& colour = channels[c].second;
            const double components[] = {colour.r, colour.g, colour.b};
            for (int k = 0; k < 3; ++k) {
                // Header, earlier channels, this channel's id byte, then two bytes for each
                // earlier component: blue of channel 1 is at 52 + 7 + 1 + 4 = 64.
                const auto at = static_cast<qsizetype>(52 + 7 * c + 1 + 2 * k);
                const unsigned written =
                    static_cast<unsigned char>(frame->at(at)) << 8 | static_cast<unsigned char>(frame->at(at + 1));
                // Seventeen significant digits identify a double exactly, so a failing probe can
                // be reproduced from the message.
                ASSERT_EQ(written, referenceComponent(components[k]))
                    << std::setprecision(17) << "component " << components[k];
            }
        }
    }
}

TEST(HueStreamPacket, HeaderHoldsTheAreaIdAsGivenAndAZeroSequence)
{
    const QString mixedCaseID = QStringLiteral("1A8D99cc-967b-44F2-9202-43f976c0fa6b");
    const auto header = HueStreamHeader::forArea(mixedCaseID);
    ASSERT_TRUE(header);
    // Copied into a QByteArray for the hex comparison. The expected text has 9 + 7 + 36 = 52
    // bytes, so a different header size fails too.
    const QByteArray bytes(header->bytes().data(), HueStreamHeader::size);
    EXPECT_EQ(
        bytes.toHex(' '),
        (QByteArray("HueStream") + QByteArray::fromHex("02 00 00 00 00 00 00") + mixedCaseID.toLatin1()).toHex(' '));
}

TEST(HueStreamPacket, FramesFromTheHeaderEqualFramesFromTheText)
{
    // 1.5 and -2 need clamping, so the two ways of encoding must also agree outside the range from
    // 0 to 1.
    const std::vector<Channel> channels{{7, {0.1, 0.2, 0.3}}, {0, RGB::warm}, {255, {1.5, -2, 0.5}}};
    for (const QString& id : {areaID, areaID.toUpper(), QStringLiteral("00000000-0000-0000-0000-000000000000")}) {
        const auto header = HueStreamHeader::forArea(id);
        ASSERT_TRUE(header) << id.toStdString();
        // One header serves all four sequences, so encoding a frame must leave nothing of its
        // sequence behind for the next.
        for (int sequence : {0, 1, 200, 255}) {
            const auto fromHeader = HueStreamPacket::encode(*header, sequence, channels);
            // Two refusals would compare equal below, so the frame must be shown to exist first.
            ASSERT_TRUE(fromHeader);
            EXPECT_EQ(fromHeader, HueStreamPacket::encode(id, sequence, channels));
        }
    }
}
