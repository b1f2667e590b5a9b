/*
 * Runs the link to one bike trainer, from the search over Bluetooth LE to live watts and cadence.
 * Requests go to a central that is made on first use, and its answers come back as signals: an
 * advertisement leads to a connection, then to services, characteristics, power notifications and
 * finally decoded readings. The wanted trainer, the active one and the flags for a requested and a
 * raised link are shared by these steps and decide which answers still count. A lost link that is
 * still wanted goes back to waiting for the trainer's advertisement, while a deliberate disconnect
 * first lets the road feel stop. Changes are published through signals, and road feel work is
 * passed on to its own object.
 */
#include "Connections/TrainerConnection/TrainerConnection.h"

#include "Connections/TrainerConnection/TrainerText.h"
#include "GeneratorCore/Power/PowerDecoder.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Both keys are written together once power notifications are on and removed together on erase.
// The ID key alone decides whether a trainer counts as saved.
const QString trainerIDKey = QStringLiteral("trainerID");
const QString trainerNameKey = QStringLiteral("trainerName");

const QString couldNotConnect = QStringLiteral("Couldn't connect. Wake the bike and try again.");

QString stateText(BleCentralState state)
{
    // There is no default label, so a compiler that warns about unhandled enum values will point
    // here when a state is added. The two states that break out share the starting text.
    switch (state) {
    case BleCentralState::unsupported:
        return QStringLiteral("This computer has no Bluetooth LE.");
    case BleCentralState::serviceUnavailable:
        return QStringLiteral("Start the Bluetooth service and try again.");
    case BleCentralState::poweredOff:
        return QStringLiteral("Turn on Bluetooth.");
    case BleCentralState::unknown:
    case BleCentralState::poweredOn:
        break;
    }
    return QStringLiteral("Starting Bluetooth…");
}

} // namespace

TrainerConnection::TrainerConnection(Preferences& preferences, Clock& clock, CentralFactory makeCentral,
                                     QObject* parent)
    : QObject(parent), m_preferences(preferences), m_clock(clock), m_makeCentral(std::move(makeCentral)),
      m_status(QStringLiteral("Pedal to wake your bike"))
{
    // This class has its own connect and disconnect, which hide the ones from QObject, so the
    // signal calls need the QObject prefix throughout.
    QObject::connect(&m_roadFeel, &TrainerRoadFeel::changed, this, &TrainerConnection::roadFeelChanged);
}

TrainerConnection::~TrainerConnection()
{
    // The road feel goes after this, waking its suspended stops; they and the disconnects waiting on them
    // resume later from the event loop and find the link gone.
    if (m_central) {
        // The signals are cut first, so a central that outlives this object can't call into it.
        QObject::disconnect(m_central.get(), nullptr, this, nullptr);
        // When destruction happens inside one of the guarded central handlers, the central is
        // still emitting further up the stack. Deleting it here would return into a dead object,
        // so it is released to the event loop, and the reset below then finds nothing to delete.
        if (m_centralEvents.isInside())
            m_central.release()->deleteLater();
    }
    m_central.reset();
}

std::optional<QString> TrainerConnection::savedName() const
{
    if (!m_preferences.contains(trainerIDKey))
        return std::nullopt;
    // An ID without a name still counts as saved and gets a general name.
    return m_preferences.string(trainerNameKey).value_or(QStringLiteral("your bike"));
}

// ---------------------------------------------------------------- central

void TrainerConnection::createCentral()
{
    // Callers return right after this and do nothing with the new central. Its first state report
    // drives the rest: onStateChanged starts a requested search and resumes the wait for a saved
    // trainer.
    m_central = m_makeCentral();
    BleCentral* central = m_central.get();
    QObject::connect(central, &BleCentral::stateChanged, this, &TrainerConnection::onStateChanged);
    QObject::connect(central, &BleCentral::discovered, this, &TrainerConnection::onDiscovered);
    QObject::connect(central, &BleCentral::connected, this, &TrainerConnection::onConnected);
    // A failed attempt and a dropped link share one handler, so both lead to the same cleanup and
    // the same retry.
    QObject::connect(central, &BleCentral::connectFailed, this, &TrainerConnection::onLost);
    QObject::connect(central, &BleCentral::disconnected, this, &TrainerConnection::onLost);
    QObject::connect(central, &BleCentral::servicesDiscovered, this, &TrainerConnection::onServicesDiscovered);
    QObject::connect(central, &BleCentral::characteristicsDiscovered, this,
                     &TrainerConnection::onCharacteristicsDiscovered);
    QObject::connect(central, &BleCentral::notificationStateChanged, this,
                     &TrainerConnection::onNotificationStateChanged);
    QObject::connect(central, &BleCentral::valueUpdated, this, &TrainerConnection::onValueUpdated);
    QObject::connect(central, &BleCentral::writeCompleted, this, &TrainerConnection::onWriteCompleted);
}

// The central runs one scan for everything the link watches: the player's search for trainers, and
// the saved (or lost) trainer it waits for.
void TrainerConnection::updateScan()
{
    if (!m_central)
        return;
    // The filter stays empty unless Bluetooth is on, and an empty filter means no scan.
    BleScanFilter filter;
    if (m_central->state() == BleCentralState::poweredOn) {
        if (m_scanning)
            filter.services = {cps, ftms};
        if (m_waitingFor)
            filter.addresses = {*m_waitingFor};
    }
    // An unchanged filter returns early, so a running scan isn't restarted. If the player's search
    // ends while a saved trainer is awaited, the filter shrinks from services plus address to the
    // address, and the scan goes on with that.
    if (filter == m_centralFilter)
        return;
    m_centralFilter = filter;
    if (filter.isEmpty())
        m_central->stopScan();
    else
        m_central->startScan(filter);
}

void TrainerConnection::startWaiting(const QString& address)
{
    // Nothing connects yet. The address joins the scan filter, and onDiscovered asks for the link
    // when the trainer is heard.
    m_waitingFor = address;
    updateScan();
}

void TrainerConnection::requestLink(const QString& address)
{
    // Marks an attempt the central may still complete, so that reconnectSaved knows it has to
    // cancel it even when the address is the same.
    m_linkRequested = true;
    m_central->connectPeripheral(address);
}

bool TrainerConnection::isActiveLink(const QString& address) const
{
    // Answers can arrive after the link has dropped or moved to another trainer. The handlers for
    // services, characteristics, notifications, values and writes use this test to ignore them.
    return m_linkUp && m_active == address;
}

std::optional<QString> TrainerConnection::peripheralName(const QString& address) const
{
    const auto found = m_peripherals.constFind(address);
    return found == m_peripherals.constEnd() ? std::nullopt : found->name;
}

QString TrainerConnection::waitingText() const
{
    return QStringLiteral("Waiting for ") + savedName().value_or(QStringLiteral("your bike")) + QStringLiteral("…");
}

// ---------------------------------------------------------------- operations

void TrainerConnection::scan()
{
    // The request stays set until a search really starts. A search asked for while Bluetooth is
    // off therefore begins when onStateChanged reports power.
    m_scanRequested = true;
    if (!m_central) {
        createCentral();
        return;
    }
    if (m_central->state() == BleCentralState::poweredOn)
        startScan();
    else
        setStatus(stateText(m_central->state()));
}

void TrainerConnection::startScan()
{
    m_scanRequested = false;
    // Must come before updateScan, which reads the flag to build the filter. Trainers listed by an
    // earlier search stay in the list.
    setScanning(true);
    setStatus(QStringLiteral("Looking for bikes…"));
    updateScan();
    m_scanTimer = m_clock.startTimer(scanLimit, false, [this] { stopScan(); });
}

void TrainerConnection::stopScan()
{
    // This ends the player's search, not necessarily the central's scan: updateScan keeps scanning
    // when a trainer is still awaited.
    m_scanTimer.reset();
    setScanning(false);
    updateScan();
    // While Bluetooth is unavailable its own text stays: there is nothing to pedal for.
    const bool bluetoothReady = m_central && m_central->state() == BleCentralState::poweredOn;
    if (!m_connectedName && !m_connecting && bluetoothReady) {
        setStatus(m_devices.isEmpty() ? QStringLiteral("Nothing yet. Pedal a bit, then search again.")
                                      : QStringLiteral("Pick your bike."));
    }
}

void TrainerConnection::connect(const QString& id)
{
    // The ID must belong to a remembered peripheral. An attempt in progress or a disconnect still
    // waiting for its stop also refuses the call.
    if (m_connecting || m_forgetting || !m_peripherals.contains(id) || !m_central)
        return;
    if (m_active && *m_active != id)
        m_central->cancelConnection(*m_active);
    m_reconnectTimer.reset();
    m_waitingFor.reset();
    // The two addresses have different lifetimes. The wanted one decides whether a lost link is
    // retried and is cleared at once by disconnect; the active one decides whose events count and
    // stays until the road feel has had time to stop.
    m_wanted = id;
    m_active = id;
    m_linkUp = false;
    m_linkRequested = false;
    m_lastReading.reset();
    emit readingChanged();
    setConnectedName(std::nullopt);
    // With the wait cleared above, this leaves the central's filter empty and ends its scan. It
    // may set a search result text, so the connecting text has to come after it.
    stopScan();
    setStatus(QStringLiteral("Connecting to ") + peripheralName(id).value_or(QStringLiteral("your bike")) +
              QStringLiteral("…"));
    startConnectionLimit();
    requestLink(id);
}

void TrainerConnection::startConnectionLimit()
{
    // Called when the player picks a trainer and again once it connects, so finding the power
    // service gets a full limit of its own. A link that came from waiting is first timed at the
    // second point.
    m_connectionTimer.reset();
    setConnecting(true);
    m_connectionTimer = m_clock.startTimer(connectionLimit, false, [this] {
        if (m_connecting)
            disconnect(false, couldNotConnect);
    });
}

void TrainerConnection::reconnectSaved()
{
    const std::optional<QString> stored = m_preferences.string(trainerIDKey);
    if (!stored)
        return;
    if (!m_central) {
        createCentral();
        return;
    }
    // Stored text that doesn't yield a Bluetooth address ends the attempt below.
    const std::optional<QString> id = TrainerText::bluetoothAddress(*stored);
    if (m_central->state() != BleCentralState::poweredOn || !id || m_connectedName || m_connecting || m_forgetting)
        return;
    // The wait replaces whatever the link was after: nothing of that attempt may connect later.
    if (m_active && (*m_active != *id || m_linkRequested))
        m_central->cancelConnection(*m_active);
    m_reconnectTimer.reset();
    // Creates the record if there is none, because a saved trainer may not have been heard yet in
    // this run. An existing record keeps its name.
    Peripheral& peripheral = m_peripherals[*id];
    peripheral.address = *id;
    m_wanted = id;
    m_active = id;
    m_linkUp = false;
    m_linkRequested = false;
    setStatus(waitingText());
    startWaiting(*id);
}

void TrainerConnection::disconnect(bool eraseSaved, const QString& message)
{
    // A second call while the first still waits for the road feel is ignored, and its message with
    // it.
    if (m_forgetting)
        return;
    m_connectionTimer.reset();
    setConnecting(false);
    // Cleared before the wait in forget, so a link that drops in the meantime isn't taken for one
    // to restore.
    m_wanted.reset();
    m_reconnectTimer.reset();
    m_waitingFor.reset();
    m_scanTimer.reset();
    stopScan();
    if (eraseSaved) {
        m_preferences.remove(trainerIDKey);
        m_preferences.remove(trainerNameKey);
        emit savedNameChanged();
    }
    // Blocks connect and reconnectSaved until forget has finished.
    m_forgetting = true;
    forget(m_active, message);
}

// Both parameters are taken by value because the coroutine suspends: references could point to
// values that have changed or gone by the time it resumes.
QCoro::Task<> TrainerConnection::forget(std::optional<QString> captured, QString message)
{
    const QPointer<TrainerConnection> alive(this);
    // The link is still up here, so the stop can reach the trainer. Cancelling the connection
    // first would leave nothing to send it over.
    co_await stopRoadFeel(disconnectStopLimit);
    if (!alive)
        co_return;
    // Equal also when both are empty, so a disconnect with no active trainer still clears the
    // leftover state.
    if (m_active == captured) {
        if (captured && m_central)
            m_central->cancelConnection(*captured);
        m_active.reset();
        m_linkUp = false;
        m_linkRequested = false;
        setConnectedName(std::nullopt);
        m_lastReading.reset();
        m_interval.reset();
        setFirmware(std::nullopt);
        m_roadFeel.forget();
    }
    setStatus(message);
    clearReading();
    emit disconnected();
    if (!alive)
        co_return;
    // Cleared after the signal, so a handler that calls connect directly from disconnected is
    // refused.
    m_forgetting = false;
}

// ---------------------------------------------------------------- central events

void TrainerConnection::onStateChanged(BleCentralState state)
{
    // Tells the destructor that a central signal is being handled, in case a receiver of the
    // signals emitted below deletes this object.
    const ReentryGuard::Scope event(m_centralEvents);
    if (state == BleCentralState::poweredOn) {
        if (m_scanRequested)
            startScan();
        updateScan();
        reconnectSaved();
        return;
    }
    m_connectionTimer.reset();
    setConnecting(false);
    setScanning(false);
    // The system ended the scan and every connection.
    m_waitingFor.reset();
    // Without this, a later search with the same filter would look unchanged to updateScan and
    // never start.
    m_centralFilter = {};
    m_linkUp = false;
    m_linkRequested = false;
    // The active and wanted trainers are kept. When power returns, reconnectSaved sets up the wait
    // again from the preferences.
    setStatus(stateText(state));
    clearLinkState();
    emit disconnected();
}

void TrainerConnection::clearLinkState()
{
    m_roadFeel.windUp();
    setConnectedName(std::nullopt);
    m_lastReading.reset();
    clearReading();
    m_roadFeel.setHasPrivate(false);
}

void TrainerConnection::onDiscovered(const BleAdvertisement& advertisement)
{
    const QString& id = advertisement.address;
    const std::optional<QString> name =
        advertisement.name ? TrainerText::displayName(*advertisement.name) : std::nullopt;

    const bool sharesPower = advertisement.services.contains(cps) || advertisement.services.contains(ftms);
    // Advertisements also arrive while just a saved trainer is awaited, so the list grows during a
    // player's search alone. This runs before the check below, which then finds a newly listed
    // trainer.
    if (m_scanning && sharesPower)
        listDevice(id, name, advertisement.rssi);

    // Only a peripheral the player can pick or the link is after is remembered: a device that rotates its
    // address, or a crowd of them, must not grow the records for good.
    const bool listed =
        std::any_of(m_devices.begin(), m_devices.end(), [&](const TrainerDevice& d) { return d.id == id; });
    if (listed || m_waitingFor == id || m_active == id || m_wanted == id) {
        Peripheral& peripheral = m_peripherals[id];
        peripheral.address = id;
        // An advertisement without a usable name leaves the known name in place.
        if (name)
            peripheral.name = name;
    }

    if (m_waitingFor == id) {
        // Cleared before the link is requested, so a further advertisement from the same trainer
        // can't ask for it twice. It also takes the address out of the scan filter.
        m_waitingFor.reset();
        updateScan();
        requestLink(id);
    }
}

void TrainerConnection::listDevice(const QString& id, const std::optional<QString>& name, qint64 rssi)
{
    auto listed = std::find_if(m_devices.begin(), m_devices.end(), [&](const TrainerDevice& d) { return d.id == id; });
    if (listed != m_devices.end()) {
        listed->rssi = rssi;
        // The first name stays; only a trainer first heard without any name takes the one it sends later.
        if (name && m_unnamedDevices.remove(id))
            listed->name = *name;
    } else {
        // A full list keeps the strongest signals: the player's own bike is the one nearest.
        if (m_devices.size() >= maximumDevices) {
            // The list is kept sorted with the strongest signal first, so the last entry is the
            // weakest. If that is at -80, a newcomer at -80 or -90 is turned away and one at -60
            // takes its place.
            if (rssi <= m_devices.last().rssi)
                return;
            const QString dropped = m_devices.takeLast().id;
            m_unnamedDevices.remove(dropped);
            // A trainer that falls off the list keeps its record while the link is using or
            // awaiting it.
            if (m_active != dropped && m_wanted != dropped && m_waitingFor != dropped)
                m_peripherals.remove(dropped);
        }
        m_devices.append(TrainerDevice{id, name.value_or(QStringLiteral("Power meter")), rssi});
        if (!name)
            m_unnamedDevices.insert(id);
    }
    // A stable sort keeps trainers of equal strength in their order, so rows don't swap without a
    // change in signal.
    std::stable_sort(m_devices.begin(), m_devices.end(),
                     [](const TrainerDevice& a, const TrainerDevice& b) { return a.rssi > b.rssi; });
    emit devicesChanged();
}

void TrainerConnection::onConnected(const QString& address)
{
    // A connection can complete after the player has disconnected or picked another trainer. It is
    // closed at once and the current state is left alone.
    if (address != m_wanted) {
        m_central->cancelConnection(address);
        return;
    }
    m_active = address;
    m_linkUp = true;
    m_linkRequested = true;
    m_services.clear();
    if (m_waitingFor) {
        m_waitingFor.reset();
        updateScan();
    }
    setStatus(QStringLiteral("Finding power…"));
    startConnectionLimit();
    m_central->discoverServices(address);
}

void TrainerConnection::onLost(const QString& address, const BleError& error)
{
    // The end of a former link, such as the one connect cancels when switching trainers, must not
    // disturb the present one.
    if (address != m_active)
        return;
    const ReentryGuard::Scope event(m_centralEvents);
    m_linkUp = false;
    m_linkRequested = false;
    m_connectionTimer.reset();
    setConnecting(false);
    clearLinkState();
    const QPointer<TrainerConnection> alive(this);
    emit disconnected();
    // A receiver of the signal may have deleted this object, so no member may be touched before
    // this check.
    if (!alive)
        return;
    if (address == m_wanted) {
        setStatus(waitingText());
        m_reconnectTimer = m_clock.startTimer(reconnectDelay, false, [this, address] {
            // Checked again because the delay leaves time for another choice or a new connection.
            // The address was captured by value, so it outlives the signal that brought it.
            if (m_wanted == address && !m_connectedName && m_central)
                startWaiting(address);
        });
    } else {
        setStatus(error.value_or(QStringLiteral("Bike disconnected")));
    }
}

void TrainerConnection::onServicesDiscovered(const QString& address, const QList<BleService>& services,
                                             const BleError& error)
{
    if (!isActiveLink(address))
        return;
    if (error) {
        // The connection limit keeps running here, so an attempt that stops at this error still
        // ends with a timeout.
        setStatus(*error);
        return;
    }
    // Kept so that the fallback can still look for the fitness machine service after the cycling
    // power service turns out to have no usable characteristic.
    m_services = services;
    const auto has = [&](const QBluetoothUuid& uuid) {
        return std::any_of(services.begin(), services.end(), [&](const BleService& s) { return s.uuid == uuid; });
    };
    m_roadFeel.setHasPrivate(has(RoadFeelChannel::tacxTrainerService));
    if (has(deviceInfo))
        m_central->discoverCharacteristics(address, deviceInfo);
    for (const BleService& service : services) {
        if (RoadFeelChannel::serviceUUIDs.contains(service.uuid))
            m_central->discoverCharacteristics(address, service.uuid);
    }
    // Cycling power comes first, and the fitness machine service is tried when it is absent or
    // can't notify.
    if (has(cps))
        m_central->discoverCharacteristics(address, cps);
    else
        fitnessMachineFallback(address);
}

void TrainerConnection::fitnessMachineFallback(const QString& address)
{
    const bool hasFitnessMachine =
        std::any_of(m_services.begin(), m_services.end(), [](const BleService& s) { return s.uuid == ftms; });
    if (hasFitnessMachine)
        m_central->discoverCharacteristics(address, ftms);
    else
        setStatus(QStringLiteral("This device doesn't share cycling power."));
}

void TrainerConnection::onCharacteristicsDiscovered(const QString& address, const BleService& service,
                                                    const BleError& error)
{
    if (!isActiveLink(address))
        return;
    const QList<BleCharacteristic> characteristics = service.characteristics.value_or(QList<BleCharacteristic>{});
    if (service.uuid == deviceInfo) {
        for (const BleCharacteristic& c : characteristics) {
            if (c.uuid == firmwareRevision) {
                // The answer comes back through onValueUpdated, which publishes it as the
                // firmware.
                m_central->readValue(address, c);
                break;
            }
        }
        return;
    }
    if (RoadFeelChannel::serviceUUIDs.contains(service.uuid)) {
        m_roadFeel.setUp(address, service);
        return;
    }
    const auto powerCharacteristic =
        std::find_if(characteristics.begin(), characteristics.end(),
                     [](const BleCharacteristic& c) { return c.uuid == power || c.uuid == bike; });
    // A failed discovery may bring no characteristics. The empty list then falls through to the
    // same branches as a service without live power.
    if (powerCharacteristic != characteristics.end() && powerCharacteristic->has(BleCharacteristic::Property::Notify)) {
        m_central->setNotify(address, *powerCharacteristic, true);
        return;
    }
    // The fallback is taken from cycling power alone. A fitness machine service that fails ends
    // with a text, so the two can't alternate forever.
    if (service.uuid == cps)
        fitnessMachineFallback(address);
    else
        setStatus(error.value_or(QStringLiteral("No live power on this device.")));
}

void TrainerConnection::onNotificationStateChanged(const QString& address, const BleCharacteristic& characteristic,
                                                   bool notifying, const BleError& error)
{
    // Notifications for other characteristics, such as those of the road feel, must not mark the
    // trainer as connected.
    if (!isActiveLink(address) || (characteristic.uuid != power && characteristic.uuid != bike))
        return;
    if (error) {
        setStatus(*error);
        return;
    }
    if (!notifying)
        return;
    // Working power notifications, not the bare connection, count as success. The limit ends here
    // and the trainer is saved here, so one that never shares power isn't remembered for the next
    // start.
    m_connectionTimer.reset();
    setConnecting(false);
    const QString name = peripheralName(address).value_or(QStringLiteral("Your bike"));
    setConnectedName(name);
    setStatus(QStringLiteral("Connected"));
    m_roadFeel.pump();
    m_preferences.setString(trainerIDKey, address);
    m_preferences.setString(trainerNameKey, name);
    emit savedNameChanged();
    // The connected name is already set, so this ends the search without replacing the connected
    // text.
    stopScan();
}

void TrainerConnection::onValueUpdated(const QString& address, const BleCharacteristic& characteristic,
                                       const QByteArray& value, const BleError& error)
{
    if (!isActiveLink(address) || error)
        return;
    const ReentryGuard::Scope event(m_centralEvents);
    if (characteristic.uuid == firmwareRevision) {
        setFirmware(TrainerText::firmware(value));
        return;
    }
    // The road feel gets the first look at what isn't firmware. A value it takes is not decoded as
    // power.
    if (m_roadFeel.takeResponse(characteristic, value))
        return;
    std::optional<PowerReading> reading;
    if (characteristic.uuid == power)
        reading = PowerDecoder::cyclingPower(value);
    else if (characteristic.uuid == bike)
        reading = PowerDecoder::indoorBike(value);
    if (!reading)
        return;

    const double now = m_clock.now();
    // The first reading on a link has nothing to measure from and leaves the interval alone.
    // Readings at 10.0 and 10.25 give 0.25.
    if (m_lastReading)
        m_interval = now - *m_lastReading;
    m_lastReading = now;
    // A reading of -12 is shown as 0. The limit applies to this field alone: readingDecoded passes
    // the reading on as decoded.
    m_watts = reading->watts >= 0 ? reading->watts : 0.0; // a not-a-number fails the test too
    m_cadence = reading->cadence;
    emit readingChanged();
    emit readingDecoded(*reading);
}

void TrainerConnection::onWriteCompleted(const QString& address, const BleCharacteristic& characteristic,
                                         const BleError& error)
{
    if (!isActiveLink(address))
        return;
    m_roadFeel.writeCompleted(characteristic, error);
}

// ---------------------------------------------------------------- road feel

void TrainerConnection::setRattle(RattleLevel level, double strength)
{
    // Requests are dropped, not queued, until power notifications have made the trainer count as
    // connected.
    if (!m_connectedName)
        return;
    m_roadFeel.request(level, strength);
}

QCoro::Task<> TrainerConnection::stopRoadFeel(double timeout, CancelToken cancel)
{
    return m_roadFeel.stop(timeout, std::move(cancel));
}

bool TrainerConnection::hasPendingRoadFeel() const
{
    return m_roadFeel.isPending(m_linkUp);
}

// ---------------------------------------------------------------- published state

void TrainerConnection::setStatus(const QString& status)
{
    // The setters here emit on a real change alone and store the value first, so a receiver that
    // reads it back gets the new one.
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void TrainerConnection::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged();
}

void TrainerConnection::setConnecting(bool connecting)
{
    if (m_connecting == connecting)
        return;
    m_connecting = connecting;
    emit connectingChanged();
}

void TrainerConnection::setConnectedName(const std::optional<QString>& name)
{
    if (m_connectedName == name)
        return;
    m_connectedName = name;
    emit connectedNameChanged();
}

void TrainerConnection::setFirmware(const std::optional<QString>& firmware)
{
    if (m_firmware == firmware)
        return;
    m_firmware = firmware;
    emit firmwareChanged();
}

// Watts to 0 and no cadence; callers clear lastReading and interval themselves where the link drops them.
void TrainerConnection::clearReading()
{
    m_watts = 0.0;
    m_cadence.reset();
    // Emitted even if the values were already clear, unlike the setters above.
    emit readingChanged();
}
