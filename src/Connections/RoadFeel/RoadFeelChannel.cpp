/*
 * Decides whether a discovered service can serve as a road-feel channel and, if so, copies out the
 * characteristics to use. The command characteristic is required and the response one optional, so
 * a channel may write without ever hearing back. Both log helpers share one logging category.
 */
#include "Connections/RoadFeel/RoadFeelChannel.h"

Q_LOGGING_CATEGORY(roadFeelLog, "com.tallowby.glowmill.roadfeel")

const QBluetoothUuid RoadFeelChannel::fecService{QStringLiteral("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E")};
const QBluetoothUuid RoadFeelChannel::fecNotify{QStringLiteral("6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E")};
const QBluetoothUuid RoadFeelChannel::fecWrite{QStringLiteral("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E")};
const QBluetoothUuid RoadFeelChannel::tacxTrainerService{QStringLiteral("FE031000-17D0-470A-8798-4AD3E1C1F35B")};
// Must stay below fecService: statics in one file are initialised in the order they are defined,
// and this list copies that value.
const QList<QBluetoothUuid> RoadFeelChannel::serviceUUIDs{RoadFeelChannel::fecService};

std::optional<RoadFeelChannel> RoadFeelChannel::find(const BleService& service)
{
    if (service.uuid != fecService || !service.characteristics)
        return std::nullopt;
    const QList<BleCharacteristic>& characteristics = *service.characteristics;
    const auto command = std::find_if(characteristics.begin(), characteristics.end(),
                                      [](const BleCharacteristic& c) { return c.uuid == fecWrite; });
    if (command == characteristics.end())
        return std::nullopt;
    if (!command->has(BleCharacteristic::Property::WriteNoResponse) &&
        !command->has(BleCharacteristic::Property::Write))
        return std::nullopt;
    RoadFeelChannel channel{*command, std::nullopt};
    // A fecNotify that cannot notify is passed over and the search goes on; with none found, the
    // channel is still returned.
    for (const BleCharacteristic& c : characteristics) {
        if (c.uuid == fecNotify && c.has(BleCharacteristic::Property::Notify)) {
            channel.responses = c;
            break;
        }
    }
    return channel;
}

void RoadFeelChannel::logResponse(QByteArrayView response)
{
    qCDebug(roadFeelLog, "FE-C response %s", response.toByteArray().toHex().constData());
}

void RoadFeelChannel::logError(const QString& errorDescription)
{
    qCCritical(roadFeelLog, "road feel write failed: %s", qUtf8Printable(errorDescription));
}
