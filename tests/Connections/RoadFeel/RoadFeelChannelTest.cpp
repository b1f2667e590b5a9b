/*
 * Checks how RoadFeelChannel::find picks the command and response characteristics out of a
 * Bluetooth LE service, and what the class writes to its log. The selection runs on services built
 * in memory, with each case giving the expected positions in the characteristic list. The log test
 * swaps in a Qt message handler that keeps the lines of one category and puts the former handler
 * back before it compares them.
 */
#include "Connections/RoadFeel/RoadFeelChannel.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Property = QLowEnergyCharacteristic::PropertyType;
using Properties = QLowEnergyCharacteristic::PropertyTypes;

// Each characteristic gets its place in the list as index, so the numbers expected by the cases
// depend on the order in which they are written.
BleService service(const QBluetoothUuid& uuid, const QList<std::pair<QBluetoothUuid, Properties>>& characteristics)
{
    QList<BleCharacteristic> list;
    for (int i = 0; i < characteristics.size(); ++i)
        list.append({uuid, i, characteristics[i].first, characteristics[i].second});
    return BleService{uuid, list};
}

// When command is absent no channel is expected at all, and responses is then not looked at.
struct ChannelCase {
    const char* name;
    BleService (*service)();      // built when the test runs, after the UUIDs are
    std::optional<int> command;   // index of the command characteristic, absent: no channel
    std::optional<int> responses; // index of the response characteristic
};

void PrintTo(const ChannelCase& c, std::ostream* out)
{
    *out << c.name;
}

class FindChannel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(FindChannel, TakesTheFirstCommandCharacteristicOnly)
{
    const std::optional<RoadFeelChannel> channel = RoadFeelChannel::find(GetParam().service());
    // Fatal, because the lines below read both optionals.
    ASSERT_EQ(channel.has_value(), GetParam().command.has_value());
    if (!channel)
        return;
    EXPECT_EQ(channel->characteristic.index, *GetParam().command);
    ASSERT_EQ(channel->responses.has_value(), GetParam().responses.has_value());
    if (channel->responses) {
        EXPECT_EQ(channel->responses->index, *GetParam().responses);
    }
}

using C = RoadFeelChannel;

INSTANTIATE_TEST_SUITE_P(
    Services, FindChannel,
    ::testing::Values(
        ChannelCase{
            "WriteAndNotify",
            [] {
                // The response characteristic comes first, so the expected indexes are 1 and 0:
                // each is found by its UUID, not by its place.
                return service(C::fecService, {{C::fecNotify, Property::Notify}, {C::fecWrite, Property::Write}});
            },
            1, 0},
        ChannelCase{"WriteWithoutResponseOnly",
                    [] {
                        // Being writable without response is enough for a channel, and a missing
                        // response characteristic does not prevent one.
                        return service(C::fecService, {{C::fecWrite, Property::WriteNoResponse}});
                    },
                    0, std::nullopt},
        ChannelCase{"ResponsesThatCannotNotifyAreLeftOut",
                    [] {
                        // The UUID is right but the characteristic offers only reading. The
                        // channel is still found, just without responses.
                        return service(C::fecService, {{C::fecWrite, Property::Write}, {C::fecNotify, Property::Read}});
                    },
                    0, std::nullopt},
        ChannelCase{
            "CommandThatCanOnlyNotifyHidesAUsableOneBehindIt",
            [] {
                // Both entries carry the command UUID. The first decides alone, so the result is
                // no channel and not index 1.
                return service(C::fecService, {{C::fecWrite, Property::Notify}, {C::fecWrite, Property::Write}});
            },
            std::nullopt, std::nullopt},
        ChannelCase{"NoCommandCharacteristic",
                    [] {
                        return service(C::fecService, {{C::fecNotify, Property::Notify}});
                    },
                    std::nullopt, std::nullopt},
        ChannelCase{"OtherService",
                    [] {
                        // The characteristic would do, but it sits in a service with another UUID.
                        return service(QBluetoothUuid(quint16(0x1818)), {{C::fecWrite, Property::Write}});
                    },
                    std::nullopt, std::nullopt},
        ChannelCase{"CharacteristicsNotKnown",
                    [] {
                        // No list at all, as opposed to an empty one: find() has to cope with the
                        // missing optional.
                        return BleService{C::fecService, std::nullopt};
                    },
                    std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// At namespace scope because a Qt message handler is a plain function pointer and cannot capture
// anything.
QStringList captured;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Wrapped in a QByteArray to compare the text and not the pointers. Messages of other
    // categories are dropped, so unrelated Qt output cannot disturb the expected list.
    if (QByteArray(context.category) == "com.tallowby.glowmill.roadfeel")
        captured.append(QStringLiteral("%1 %2").arg(type == QtDebugMsg      ? "debug"
                                                    : type == QtCriticalMsg ? "error"
                                                                            : "other",
                                                    message));
}

TEST(RoadFeelLog, ResponsesAsHexAndWriteFailuresWithTheirDescription)
{
    // The response line is a debug message, which has to be enabled for this category or it would
    // never reach the handler.
    QLoggingCategory::setFilterRules("com.tallowby.glowmill.roadfeel.debug=true");
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    RoadFeelChannel::logResponse(QByteArray::fromHex("a409"));
    RoadFeelChannel::logError("Write not permitted");
    // Restored before the check, so output caused by a failing comparison goes the usual way.
    qInstallMessageHandler(previous);
    EXPECT_EQ(captured, QStringList({"debug FE-C response a409", "error road feel write failed: Write not permitted"}));
}

} // namespace
