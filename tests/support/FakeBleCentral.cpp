/*
 * Simulates a Bluetooth LE central from scripted peripherals. Each request from the code under
 * test is logged as text in m_calls and checked against the script and the current links, and its
 * answer, if it gets one, goes to post() as a closure that emits the signal. deliver() runs the
 * closures waiting in m_events, oldest first. Links, subscriptions and held writes change at the
 * moment of the call, before the signal is emitted, except in setState(), which changes them
 * inside its closure. Steps the script does not allow, such as discovery without a connection, are
 * reported as test failures.
 */
#include "support/FakeBleCentral.h"

#include <gtest/gtest.h>

namespace {

// "2a63" for a 16-bit UUID, the first eight digits ("6e40fec3") for a long one.
QString shortText(const QBluetoothUuid& uuid)
{
    bool ok = false;
    const quint16 value = uuid.toUInt16(&ok);
    // The padding keeps four digits: 0x00ff becomes "00ff", not "ff".
    if (ok)
        return QString::number(value, 16).rightJustified(4, QLatin1Char('0'));
    return uuid.toString(QUuid::WithoutBraces).left(8).toLower();
}

QString notifyKey(const QString& address, const QBluetoothUuid& characteristic)
{
    // Uses the full UUID rather than shortText(), since two long UUIDs can share their first eight
    // digits. forgetLinkState() relies on the address and space coming first.
    return address + QLatin1Char(' ') + characteristic.toString();
}

} // namespace

void FakeBleCentral::addPeripheral(Peripheral peripheral)
{
    // Copied first, because the peripheral is moved from in the same call that needs its address
    // as the key. Adding an address again replaces its script.
    const QString address = peripheral.address;
    m_peripherals.insert(address, std::move(peripheral));
}

void FakeBleCentral::setState(BleCentralState state)
{
    // The state changes only when the closure runs, so a connect requested before that still sees
    // the old state. Leaving poweredOn ends scans, links and pending connects with stateChanged
    // alone: no disconnected or connectFailed follows for them.
    post([this, state] {
        m_state = state;
        if (state != BleCentralState::poweredOn) {
            m_scanning = false;
            m_connecting.clear();
            m_connected.clear();
            m_notifying.clear();
            m_heldWrites.clear();
        }
        emit stateChanged(state);
    });
}

void FakeBleCentral::advertise(const QString& address, std::optional<qint64> rssi)
{
    const auto found = m_peripherals.constFind(address);
    if (found == m_peripherals.constEnd()) {
        ADD_FAILURE() << "advertise() of a peripheral the script does not have: " << address.toStdString();
        return;
    }
    // Judged now, not at delivery: an advertisement posted during a scan is still emitted if the
    // scan stops before it is delivered.
    if (m_state != BleCentralState::poweredOn || !m_scanning || !m_filter.matches(address, found->advertised))
        return;
    BleAdvertisement advertisement{address, found->name, rssi.value_or(found->rssi), found->advertised};
    post([this, advertisement] { emit discovered(advertisement); });
}

void FakeBleCentral::drop(const QString& address, const BleError& error)
{
    // What is reported depends on how far the link had come: a pending connect ends in
    // connectFailed, an established link in disconnected, and an address with neither is ignored.
    if (m_connecting.remove(address)) {
        post([this, address, error] { emit connectFailed(address, error); });
        return;
    }
    if (!m_connected.remove(address))
        return;
    forgetLinkState(address);
    post([this, address, error] { emit disconnected(address, error); });
}

void FakeBleCentral::completeConnect(const QString& address)
{
    if (!m_connecting.remove(address)) {
        ADD_FAILURE() << "completeConnect() without a pending connect: " << address.toStdString();
        return;
    }
    // The link counts as up from here, so discovery is accepted even before the connected signal
    // is delivered.
    m_connected.insert(address);
    post([this, address] { emit connected(address); });
}

void FakeBleCentral::failConnect(const QString& address, const BleError& error)
{
    // Unlike drop(), this insists on a pending connect.
    if (!m_connecting.remove(address)) {
        ADD_FAILURE() << "failConnect() without a pending connect: " << address.toStdString();
        return;
    }
    post([this, address, error] { emit connectFailed(address, error); });
}

void FakeBleCentral::notify(const QString& address, const QBluetoothUuid& uuid, const QByteArray& value)
{
    // Without a subscription made through setNotify() the value is lost silently, as a
    // peripheral's would be.
    if (!isNotifying(address, uuid))
        return;
    const std::optional<BleCharacteristic> c = characteristic(address, uuid);
    post([this, address, c = *c, value] { emit valueUpdated(address, c, value, std::nullopt); });
}

void FakeBleCentral::setWriteReply(WriteReply reply, const QString& failure)
{
    // This is the fallback: replies queued in m_writeReplies are used up before it.
    m_writeReply = reply;
    m_writeFailure = failure;
}

void FakeBleCentral::answerWrite(bool success, const QString& failure)
{
    if (m_heldWrites.empty()) {
        ADD_FAILURE() << "answerWrite() without a held write";
        return;
    }
    // Held writes are answered oldest first. The entry is copied because pop_front() destroys it.
    const Held held = m_heldWrites.front();
    m_heldWrites.pop_front();
    const BleError error = success ? BleError{} : BleError{failure};
    post([this, held, error] { emit writeCompleted(held.address, held.characteristic, error); });
}

int FakeBleCentral::deliver()
{
    int delivered = 0;
    // An event may post more events, and those run in this same call. The cap stops an endless
    // chain: event 100,001 is not run, the rest are discarded and the test fails.
    while (!m_events.empty()) {
        if (++delivered > 100'000) {
            ADD_FAILURE() << "FakeBleCentral: events keep coming; is something looping?";
            m_events.clear();
            break;
        }
        // Taken off the queue before it runs, since the event may itself add to the queue or call
        // deliver().
        auto event = std::move(m_events.front());
        m_events.pop_front();
        event();
    }
    return delivered;
}

bool FakeBleCentral::isNotifying(const QString& address, const QBluetoothUuid& characteristic) const
{
    return m_notifying.contains(notifyKey(address, characteristic));
}

std::optional<BleService> FakeBleCentral::service(const QString& address, const QBluetoothUuid& uuid) const
{
    const auto found = m_peripherals.constFind(address);
    if (found == m_peripherals.constEnd())
        return std::nullopt;
    for (const Service& s : found->services) {
        if (s.uuid != uuid)
            continue;
        QList<BleCharacteristic> characteristics;
        // The index is the position in the script's list; readValue() uses it to find the value
        // again.
        for (int i = 0; i < s.characteristics.size(); ++i)
            characteristics.append({s.uuid, i, s.characteristics[i].uuid, s.characteristics[i].properties});
        return BleService{s.uuid, characteristics};
    }
    return std::nullopt;
}

std::optional<BleCharacteristic> FakeBleCentral::characteristic(const QString& address,
                                                                const QBluetoothUuid& uuid) const
{
    const auto found = m_peripherals.constFind(address);
    if (found == m_peripherals.constEnd())
        return std::nullopt;
    for (const Service& s : found->services) {
        for (int i = 0; i < s.characteristics.size(); ++i) {
            // The first match in script order wins, so a UUID that occurs in two services resolves
            // to the earlier one; service() reaches the other.
            if (s.characteristics[i].uuid == uuid)
                return BleCharacteristic{s.uuid, i, uuid, s.characteristics[i].properties};
        }
    }
    return std::nullopt;
}

void FakeBleCentral::startScan(const BleScanFilter& filter)
{
    QStringList services;
    for (const QBluetoothUuid& uuid : filter.services)
        services.append(shortText(uuid));
    // Services 180d and 180f without addresses are logged as "scan 180d,180f | ".
    m_calls.append(QStringLiteral("scan %1 | %2").arg(services.join(QLatin1Char(',')), filter.addresses.join(',')));
    // The power state is not checked here; advertise() stays quiet until it is poweredOn. A second
    // scan replaces the filter of the first.
    m_scanning = true;
    m_filter = filter;
}

void FakeBleCentral::stopScan()
{
    m_calls.append(QStringLiteral("stopScan"));
    m_scanning = false;
    m_filter = {};
}

void FakeBleCentral::connectPeripheral(const QString& address)
{
    m_calls.append(QStringLiteral("connect ") + address);
    if (m_state != BleCentralState::poweredOn) {
        post([this, address] { emit connectFailed(address, QStringLiteral("Bluetooth is off.")); });
        return;
    }
    // A connect to a peripheral already connected is logged but gets no signal.
    if (m_connected.contains(address))
        return;
    // Must come before completeConnect(), which fails the test when no connect is pending. A
    // peripheral that is unknown or does not answer stays pending until the test completes, fails
    // or drops it, or the connect is cancelled or the power state changes.
    m_connecting.insert(address);
    const auto found = m_peripherals.constFind(address);
    if (found != m_peripherals.constEnd() && found->answersConnect)
        completeConnect(address);
}

void FakeBleCentral::cancelConnection(const QString& address)
{
    m_calls.append(QStringLiteral("cancel ") + address);
    m_connecting.remove(address);
    // Cancelling emits nothing, though signals already posted still arrive.
    if (m_connected.remove(address))
        forgetLinkState(address);
}

void FakeBleCentral::forgetLinkState(const QString& address)
{
    for (auto it = m_notifying.begin(); it != m_notifying.end();) {
        // The space stops address "A1" from matching the keys of "A12".
        if (it->startsWith(address + QLatin1Char(' ')))
            it = m_notifying.erase(it);
        else
            ++it;
    }
    // Otherwise answerWrite() could complete a write that belonged to a link already gone.
    std::erase_if(m_heldWrites, [&](const Held& held) { return held.address == address; });
}

void FakeBleCentral::discoverServices(const QString& address)
{
    m_calls.append(QStringLiteral("services ") + address);
    if (!m_connected.contains(address)) {
        ADD_FAILURE() << "service discovery on a peripheral that is not connected: " << address.toStdString();
        return;
    }
    const Peripheral& p = m_peripherals[address];
    QList<BleService> services;
    if (!p.servicesError) {
        // The absent list means the characteristics are not discovered yet;
        // discoverCharacteristics() supplies them. With a scripted error the list of services
        // stays empty.
        for (const Service& s : p.services)
            services.append(BleService{s.uuid, std::nullopt});
    }
    post([this, address, services, error = p.servicesError] { emit servicesDiscovered(address, services, error); });
}

void FakeBleCentral::discoverCharacteristics(const QString& address, const QBluetoothUuid& uuid)
{
    m_calls.append(QStringLiteral("characteristics %1 %2").arg(address, shortText(uuid)));
    if (!m_connected.contains(address)) {
        ADD_FAILURE() << "characteristic discovery on a peripheral that is not connected: " << address.toStdString();
        return;
    }
    const std::optional<BleService> found = service(address, uuid);
    // A missing service is an answer the code under test must handle, so it arrives as an error
    // and does not fail the test.
    if (!found) {
        post([this, address, uuid] {
            emit characteristicsDiscovered(address, BleService{uuid, std::nullopt},
                                           QStringLiteral("The service is not there."));
        });
        return;
    }
    post([this, address, s = *found] { emit characteristicsDiscovered(address, s, std::nullopt); });
}

void FakeBleCentral::readValue(const QString& address, const BleCharacteristic& c)
{
    m_calls.append(QStringLiteral("read %1 %2").arg(address, shortText(c.uuid)));
    const Peripheral& p = m_peripherals[address];
    const BleError error = p.readErrors.value(c.uuid);
    QByteArray value;
    for (const Service& s : p.services) {
        // Found by service and index rather than by UUID, so two characteristics with the same
        // UUID in one service keep their own values. Scripted read errors go by UUID and apply to
        // both.
        if (s.uuid == c.service && c.index >= 0 && c.index < s.characteristics.size())
            value = s.characteristics[c.index].value;
    }
    post([this, address, c, value, error] { emit valueUpdated(address, c, error ? QByteArray() : value, error); });
}

void FakeBleCentral::setNotify(const QString& address, const BleCharacteristic& c, bool enabled)
{
    m_calls.append(QStringLiteral("notify %1 %2 %3").arg(address, shortText(c.uuid), enabled ? "on" : "off"));
    const Peripheral& p = m_peripherals[address];
    // Only enabling can fail: the scripted error comes first, then a missing Notify property.
    // Disabling reports no error.
    BleError error = enabled ? p.notifyError : std::nullopt;
    if (!error && enabled && !c.has(BleCharacteristic::Property::Notify))
        error = QStringLiteral("The characteristic can't notify.");
    const bool notifying = enabled && !error;
    if (notifying)
        m_notifying.insert(notifyKey(address, c.uuid));
    else
        m_notifying.remove(notifyKey(address, c.uuid));
    post([this, address, c, notifying, error] { emit notificationStateChanged(address, c, notifying, error); });
}

void FakeBleCentral::writeValue(const QString& address, const BleCharacteristic& c, const QByteArray& value,
                                BleWriteType type)
{
    const bool withResponse = type == BleWriteType::withResponse;
    m_calls.append(QStringLiteral("write %1 %2 %3 %4")
                       .arg(address, shortText(c.uuid), QString::fromLatin1(value.toHex()),
                            withResponse ? "response" : "no-response"));
    // Every write is recorded, whatever its reply; without a clock its time is 0.
    m_writes.append({m_clock ? m_clock->now() : 0.0, address, c, value, type});
    // A write without response gets no writeCompleted and uses up no queued reply.
    if (!withResponse)
        return;
    WriteReply reply = m_writeReply;
    // With one queued fail and a default of succeed, the first write fails and the second
    // succeeds.
    if (!m_writeReplies.isEmpty())
        reply = m_writeReplies.takeFirst();
    switch (reply) {
    case WriteReply::succeed:
        post([this, address, c] { emit writeCompleted(address, c, std::nullopt); });
        break;
    case WriteReply::fail:
        // The failure text is captured now, so a later setWriteReply() does not alter an answer
        // already posted.
        post([this, address, c, failure = m_writeFailure] { emit writeCompleted(address, c, failure); });
        break;
    case WriteReply::hold:
        // Nothing is emitted until answerWrite(); a lost link discards the entry.
        m_heldWrites.push_back({address, c});
        break;
    }
}
