#pragma once

#include "support/FakeBleCentral.h"

// Ready-made peripheral scripts for FakeBleCentral: trainers and power meters as they show themselves.
namespace FakeTrainers {

using Properties = QLowEnergyCharacteristic::PropertyTypes;
using Property = QLowEnergyCharacteristic::PropertyType;

// Device Information with a firmware revision (padded with NULs, as some trainers send it).
FakeBleCentral::Service deviceInformation(const QByteArray& firmware = QByteArray("4.2.1\0\0", 7));
// Cycling Power with its measurement characteristic.
FakeBleCentral::Service cyclingPower(Properties measurement = Property::Notify | Property::Read);
// Fitness Machine with Indoor Bike Data.
FakeBleCentral::Service fitnessMachine(Properties bikeData = Properties(Property::Notify));
// The FE-C service: the response characteristic (notify) and the command characteristic.
FakeBleCentral::Service fec(Properties command = Properties(Property::Write));

// A power trainer that advertises Cycling Power and Fitness Machine and has both, with Device Information.
FakeBleCentral::Peripheral powerTrainer(const QString& address, std::optional<QString> name);
// A Tacx trainer: power trainer plus the FE-C service whose command characteristic has `command`.
FakeBleCentral::Peripheral tacx(const QString& address, std::optional<QString> name,
                                Properties command = Properties(Property::Write));

// Payloads.
QByteArray cyclingPowerPayload(qint16 watts);

} // namespace FakeTrainers
