/*
 * Builds scripted services and peripherals as plain values for the fake central. powerTrainer()
 * puts the default services together and tacx() extends its result, so a change to powerTrainer()
 * shows in both.
 */
#include "support/FakeTrainers.h"

#include "Connections/RoadFeel/RoadFeelChannel.h"
#include "Connections/TrainerConnection/TrainerConnection.h"

namespace FakeTrainers {

FakeBleCentral::Service deviceInformation(const QByteArray& firmware)
{
    return {TrainerConnection::deviceInfo,
            {{QBluetoothUuid(quint16(0x2A29)), Property::Read, "Maker"},
             {TrainerConnection::firmwareRevision, Property::Read, firmware}}};
}

FakeBleCentral::Service cyclingPower(Properties measurement)
{
    return {TrainerConnection::cps,
            {{QBluetoothUuid(quint16(0x2A65)), Property::Read, {}}, {TrainerConnection::power, measurement, {}}}};
}

FakeBleCentral::Service fitnessMachine(Properties bikeData)
{
    return {TrainerConnection::ftms, {{TrainerConnection::bike, bikeData, {}}}};
}

FakeBleCentral::Service fec(Properties command)
{
    return {RoadFeelChannel::fecService,
            {{RoadFeelChannel::fecNotify, Property::Notify, {}}, {RoadFeelChannel::fecWrite, command, {}}}};
}

FakeBleCentral::Peripheral powerTrainer(const QString& address, std::optional<QString> name)
{
    FakeBleCentral::Peripheral p;
    p.address = address;
    p.name = std::move(name);
    p.advertised = {TrainerConnection::cps, TrainerConnection::ftms};
    p.services = {deviceInformation(), cyclingPower(), fitnessMachine()};
    return p;
}

FakeBleCentral::Peripheral tacx(const QString& address, std::optional<QString> name, Properties command)
{
    FakeBleCentral::Peripheral p = powerTrainer(address, std::move(name));
    // Index 1 places FE-C straight after Device Information. The advertised list stays as
    // powerTrainer() set it, so the peripheral has the service without advertising it.
    p.services.insert(1, fec(command));
    return p;
}

QByteArray cyclingPowerPayload(qint16 watts)
{
    // Two zero flag bytes, then the power with its low byte first: 250 W (0x00FA) gives 00 00 FA
    // 00. The unsigned copy keeps the shift free of sign extension, so -1 gives 00 00 FF FF.
    const auto raw = static_cast<quint16>(watts);
    return QByteArray::fromRawData("\0\0", 2) + QByteArray(1, char(raw & 0xFF)) + QByteArray(1, char(raw >> 8));
}

} // namespace FakeTrainers
