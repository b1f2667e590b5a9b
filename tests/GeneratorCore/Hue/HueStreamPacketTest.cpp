#include "GeneratorCore/Hue/HueStreamPacket.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Channel = HueStreamPacket::Channel;

const QString areaID = QStringLiteral("1a8d99cc-967b-44f2-9202-43f976c0fa6b");

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The six colour bytes of a one-channel frame.
QByteArray colourBytes(RGB colour)
{
    const std::vector<Channel> channels{{1, colour}};
    const auto frame = HueStreamPacket::encode(areaID, 0, channels);
    if (!frame)
        return "absent";
    return frame->mid(53).toHex(' ');
}

} // namespace

TEST(HueStreamPacket, TwoChannelFrameByteForByte)
{
    // Mixed letter case in the id is sent as given.
    const QString mixedCaseID = QStringLiteral("1A8D99cc-967b-44F2-9202-43f976c0fa6b");
    const QList<Channel> channels{{4, {1, 0.5, -0.2}}, {0, {0.25, 1.7, 0}}};
    const auto frame = HueStreamPacket::encode(mixedCaseID, 0xA7, channels);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 66);
    const QByteArray expected = QByteArray("HueStream") + QByteArray::fromHex("02 00 a7 00 00 00 00") +
                                QByteArray("1A8D99cc-967b-44F2-9202-43f976c0fa6b") +
                                QByteArray::fromHex("04 ffff 8000 0000"
                                                    "00 4000 ffff 0000");
    EXPECT_EQ(frame->toHex(' '), expected.toHex(' '));
}

TEST(HueStreamPacket, SequenceIsWrittenUnchanged)
{
    const std::vector<Channel> channels{{1, RGB::warm}};
    for (int sequence : {0, 1, 254, 255})
        EXPECT_EQ(static_cast<unsigned char>(HueStreamPacket::encode(areaID, sequence, channels)->at(11)), sequence);
}

TEST(HueStreamPacket, ChannelsKeepTheCallersOrderWithoutALimitOnTheirNumber)
{
    // More channels than an area of the program has, and the full id range, are still one frame.
    std::vector<Channel> channels;
    for (int id = 255; id >= 0; --id)
        channels.push_back({static_cast<std::uint8_t>(id), RGB::black});
    const auto frame = HueStreamPacket::encode(areaID, 0, channels);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 52 + 7 * 256);
    EXPECT_EQ(static_cast<unsigned char>(frame->at(52)), 255);
    EXPECT_EQ(static_cast<unsigned char>(frame->at(52 + 7 * 255)), 0);
}

struct ComponentCase {
    std::string name;
    double value;
    QByteArray bytes; // the two bytes, in hex
};

void PrintTo(const ComponentCase& c, std::ostream* os)
{
    *os << c.name;
}

class HueStreamPacketComponent : public testing::TestWithParam<ComponentCase> {};

TEST_P(HueStreamPacketComponent, IsWrittenBigEndian)
{
    const ComponentCase& c = GetParam();
    // The same value in each of the three places.
    EXPECT_EQ(colourBytes({c.value, 0, 0}), c.bytes + " 00 00 00 00");
    EXPECT_EQ(colourBytes({0, c.value, 0}), "00 00 " + c.bytes + " 00 00");
    EXPECT_EQ(colourBytes({0, 0, c.value}), "00 00 00 00 " + c.bytes);
}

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
    EXPECT_EQ(HueStreamPacket::encode(GetParam().areaID, 0, GetParam().channels), std::nullopt);
}

const std::vector<Channel> oneChannel{{3, RGB::warm}};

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
    EXPECT_EQ(frame->capacity(), frame->size());
}
