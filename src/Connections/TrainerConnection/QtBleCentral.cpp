/*
 * Drives Bluetooth LE through Qt and BlueZ and turns Qt's callbacks into the central's signals.
 * probe() works out the adapter's state, and any state other than poweredOn takes down the scan
 * and the links. Each connected or connecting peripheral has a Link in m_links with its
 * controller, and each service used on it has a ServiceLink that queues the operations still
 * waiting for an answer. Requests note what they wait for before they call Qt, since Qt may answer
 * from inside the call. Results pass through report(), which puts them off while a request is
 * still running. Services are discovered first, then their characteristics, and only then do
 * reads, writes and notifications resolve.
 */
#include "Connections/TrainerConnection/QtBleCentral.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(bluetoothLog, "com.tallowby.glowmill.bluetooth")

const QString bluezService = QStringLiteral("org.bluez");

// NoError and UnknownError leave the switch for the general text, as does a value the switch
// doesn't list, so the result is never empty.
QString serviceErrorText(QLowEnergyService::ServiceError error)
{
    switch (error) {
    case QLowEnergyService::CharacteristicWriteError:
        return QStringLiteral("The bike didn't accept the write.");
    case QLowEnergyService::CharacteristicReadError:
        return QStringLiteral("The bike didn't answer the read.");
    case QLowEnergyService::DescriptorWriteError:
        return QStringLiteral("The bike didn't switch on its notifications.");
    case QLowEnergyService::DescriptorReadError:
        return QStringLiteral("The bike didn't answer the read.");
    case QLowEnergyService::OperationError:
        return QStringLiteral("The bike can't do that now.");
    case QLowEnergyService::NoError:
    case QLowEnergyService::UnknownError:
        break;
    }
    return QStringLiteral("Bluetooth failed.");
}

// A controller may report an error without a description; the general text keeps the player from
// being shown an empty message.
QString controllerErrorText(const QLowEnergyController& controller)
{
    const QString text = controller.errorString();
    return text.isEmpty() ? QStringLiteral("Bluetooth failed.") : text;
}

} // namespace

// Hands out a maker rather than a central, so the caller decides when one is built and can build
// another later.
std::function<std::unique_ptr<BleCentral>()> QtBleCentral::factory()
{
    return [] { return std::make_unique<QtBleCentral>(); };
}

QtBleCentral::QtBleCentral(QString adapterFolder, QObject* parent)
    : BleCentral(parent), m_adapterFolder(std::move(adapterFolder))
{
    // Without a system bus nothing is watched, but the probe below still runs and reports what the
    // kernel's adapter list alone can tell.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        // The owner changes both when BlueZ starts and when it stops, so one watch covers the two
        // directions. The signal's arguments are not needed: probe() looks at everything afresh.
        m_bluezWatcher = new QDBusServiceWatcher(bluezService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        QObject::connect(m_bluezWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &QtBleCentral::probe);
        // Adapters plugged in or taken out while BlueZ runs.
        bus.connect(bluezService, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                    QStringLiteral("InterfacesAdded"), this, SLOT(probe()));
        bus.connect(bluezService, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                    QStringLiteral("InterfacesRemoved"), this, SLOT(probe()));
    }
    // Queued, so that the first report comes from the event loop, after the creator has had the
    // chance to connect to stateChanged.
    QMetaObject::invokeMethod(this, &QtBleCentral::probe, Qt::QueuedConnection);
}

QtBleCentral::~QtBleCentral()
{
    // Done here, while this is still a whole QtBleCentral: the handlers are disconnected before
    // the controllers and the Link records they use are destroyed.
    dropEverything();
}

// ---------------------------------------------------------------- state

bool QtBleCentral::kernelListsAdapter() const
{
    // A folder that doesn't exist gives an empty list, and so the answer false. An entry such as
    // "hci0" counts as an adapter.
    const QStringList entries = QDir(m_adapterFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(), [](const QString& name) { return name.startsWith("hci"); });
}

// Looks in a fixed order: first whether BlueZ runs, then whether it has an adapter, then whether
// that adapter is on. The later questions go to BlueZ, so they make sense only once the first is
// answered with yes. Besides giving the state, it renews m_local and m_adapter, which scans and
// connections use.
BleCentralState QtBleCentral::detectState()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    const bool bluezRuns =
        bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(bluezService).value();
    if (!bluezRuns)
        return kernelListsAdapter() ? BleCentralState::serviceUnavailable : BleCentralState::unsupported;

    // Only the first adapter is used. If a different one comes first later, the address comparison
    // below notices and the local device is made anew.
    const QList<QBluetoothHostInfo> hosts = QBluetoothLocalDevice::allDevices();
    if (hosts.isEmpty())
        return BleCentralState::unsupported;
    // Qt's local device stays invalid once its adapter was taken out, even when it comes back.
    if (!m_local || m_adapter != hosts.first().address() || !m_local->isValid()) {
        delete m_local;
        // Kept for the scan agent and the controllers made later, so that they work on the same
        // adapter whose state is reported.
        m_adapter = hosts.first().address();
        m_local = new QBluetoothLocalDevice(m_adapter, this);
        QObject::connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, this, &QtBleCentral::probe);
    }
    if (!m_local->isValid())
        return BleCentralState::unsupported;
    // Any mode but HostPoweredOff counts as on: being connectable or discoverable makes no
    // difference to a central.
    return m_local->hostMode() == QBluetoothLocalDevice::HostPoweredOff ? BleCentralState::poweredOff
                                                                        : BleCentralState::poweredOn;
}

void QtBleCentral::probe()
{
    const BleCentralState next = detectState();
    // Runs even when the state is the same as before, and ahead of stateChanged, so a listener
    // finds no scan or link left over.
    if (next != BleCentralState::poweredOn)
        dropEverything(); // the system ended them; the link hears it from the state
    // m_reported lets the first report out even when it equals the value m_state started with;
    // after that only changes are emitted.
    if (m_reported && next == m_state)
        return;
    m_reported = true;
    // Stored before the signal, because a listener may call startScan() or connectPeripheral()
    // from its handler and both test m_state.
    m_state = next;
    emit stateChanged(next);
}

// Ends the scan and the links without a signal for any of them. A later startScan() makes a new
// agent, on the adapter known by then.
void QtBleCentral::dropEverything()
{
    if (m_agent) {
        // Disconnected before stop(), so that ending the scan cannot call back into this object.
        // The agent is deleted later because this may run from one of its own signals, by way of a
        // failed scan and probe().
        QObject::disconnect(m_agent, nullptr, this, nullptr);
        m_agent->stop();
        m_agent->deleteLater();
        m_agent = nullptr;
    }
    // Each removeLink() erases the entry it is given, so taking the first one again and again
    // empties the map without holding an iterator across an erase.
    while (!m_links.empty())
        removeLink(m_links.begin()->first);
}

// Keeps the promise that a result never arrives inside the call that asked for it. With a request
// on the stack the signal is queued; otherwise it is emitted at once. If connectToDevice() fails
// on the spot, for example, connectFailed goes out only after connectPeripheral() has returned. A
// queued signal is dropped if this object is destroyed first, and the callables must hold copies,
// as the link may be gone by the time they run.
void QtBleCentral::report(std::function<void()> emitIt)
{
    if (m_calls.isInside())
        QMetaObject::invokeMethod(this, std::move(emitIt), Qt::QueuedConnection);
    else
        emitIt();
}

// ---------------------------------------------------------------- scanning

void QtBleCentral::startScan(const BleScanFilter& filter)
{
    // While this scope lives, report() queues its signals. Each request that can lead to a result
    // opens with one.
    const ReentryGuard::Scope scope(m_calls);
    // Taking over the filter is all a running scan needs: onDeviceSeen() reads m_filter for each
    // device, so the agent is not restarted.
    m_filter = filter;
    m_scanWanted = true;
    if (m_state != BleCentralState::poweredOn)
        return;
    if (!m_agent) {
        m_agent = new QBluetoothDeviceDiscoveryAgent(m_adapter, this);
        m_agent->setLowEnergyDiscoveryTimeout(0); // until stopped
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &QtBleCentral::onDeviceSeen);
        // The agent announces a device as discovered once and as updated after that; both are
        // needed for repeated advertisements to give fresh signal strengths.
        QObject::connect(
            m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { onDeviceSeen(info); });
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                         [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                             qCWarning(bluetoothLog) << "scan failed:" << error << m_agent->errorString();
                             // A failed scan has no signal of its own. The state is looked at
                             // again instead, since an adapter that was switched off or taken out
                             // is a likely cause and the link hears of that.
                             report([this] { probe(); });
                         });
        // BlueZ may end a discovery on its own (another client stopping it, an adapter reset); the
        // wait for a saved trainer has no limit, so a scan still wanted starts again.
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, [this] {
            // Queued, so that the agent is not started from inside its own finished signal. The
            // conditions are tested when the call runs, because stopScan() or a loss of power may
            // have come in between.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_scanWanted && m_agent && !m_agent->isActive() && m_state == BleCentralState::poweredOn)
                        m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
                },
                Qt::QueuedConnection);
        });
    }
    // Also starts an agent again that stopScan() had stopped and kept.
    if (!m_agent->isActive())
        m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBleCentral::stopScan()
{
    const ReentryGuard::Scope scope(m_calls);
    m_filter = {};
    // Cleared before the agent stops, so a restart already queued finds the scan no longer wanted.
    // The empty filter turns away devices still reported late.
    m_scanWanted = false;
    if (m_agent && m_agent->isActive())
        m_agent->stop();
}

void QtBleCentral::onDeviceSeen(const QBluetoothDeviceInfo& info)
{
    // A test of one flag, so a device that offers both classic Bluetooth and Low Energy passes; a
    // classic-only one doesn't.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    // BlueZ also lists devices it merely remembers; only one heard now has a signal strength.
    if (info.rssi() == 0)
        return;
    // Upper case is the form the filter, m_seen and m_links are keyed by; another spelling of the
    // same address would not be found in them.
    const QString address = info.address().toString().toUpper();
    const QList<QBluetoothUuid> services = info.serviceUuids();
    if (!m_filter.matches(address, services))
        return;
    // Kept for a connection later: only what the scan is after, and no more than a few of those, so that
    // a device rotating its address cannot grow the records for good.
    if (!m_seen.contains(address)) {
        // m_seenOrder keeps the order of first sightings, and being heard again doesn't move an
        // address. When the limit is reached, the address first seen longest ago goes, with its
        // record.
        if (m_seenOrder.size() >= maximumSeen)
            m_seen.remove(m_seenOrder.takeFirst());
        m_seenOrder.append(address);
    }
    // Replaces the older record, so a connection uses what was heard last.
    m_seen.insert(address, info);
    const QString name = info.name();
    const BleAdvertisement advertisement{address, name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                                         info.rssi(), services};
    // The agent may list devices BlueZ already knows from inside start().
    report([this, advertisement] { emit discovered(advertisement); });
}

// ---------------------------------------------------------------- connections

QtBleCentral::Link* QtBleCentral::link(const QString& address)
{
    // Null when there is no connection or attempt for the address. The pointer holds until
    // removeLink(), so handlers look the link up again each time instead of keeping it.
    const auto found = m_links.find(address);
    return found == m_links.end() ? nullptr : found->second.get();
}

// Takes down a connection or an attempt without a signal; callers that owe an answer report it
// themselves. An unknown address is ignored.
void QtBleCentral::removeLink(const QString& address)
{
    const auto found = m_links.find(address);
    if (found == m_links.end())
        return;
    // Taken out of the map but kept alive to the end of this function, so anything that looks the
    // address up meanwhile finds no link, while the controller and services can still be reached.
    std::unique_ptr<Link> gone = std::move(found->second);
    // dropEverything() passes the map's own key as `address`, so the reference must not be used
    // after this erase.
    m_links.erase(found);
    // The services' handlers hold bare ServiceLink pointers that die with `gone`, so they have to
    // be cut before it is destroyed.
    for (auto& [uuid, service] : gone->services)
        QObject::disconnect(service->service, nullptr, this, nullptr);
    QObject::disconnect(gone->controller, nullptr, this, nullptr);
    gone->controller->disconnectFromDevice();
    // Deleted later, not now: this often runs inside one of the controller's own signals.
    gone->controller->deleteLater(); // its services go with it
}

void QtBleCentral::connectPeripheral(const QString& address)
{
    const ReentryGuard::Scope scope(m_calls);
    if (m_state != BleCentralState::poweredOn) {
        report([this, address] { emit connectFailed(address, QStringLiteral("Bluetooth is not available.")); });
        return;
    }
    // A new request replaces an earlier connection or attempt to the same address, and that one
    // ends unreported.
    removeLink(address);
    // A peripheral this central hasn't heard yet, such as a saved one, can be tried by its address
    // alone. That substitute says nothing of Low Energy, so the configuration is set next.
    QBluetoothDeviceInfo info = m_seen.value(address, QBluetoothDeviceInfo(QBluetoothAddress(address), QString(), 0));
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    auto created = std::make_unique<Link>();
    created->address = address;
    created->controller = QLowEnergyController::createCentral(info, m_adapter, this);
    QLowEnergyController* controller = created->controller;
    // In the map before connectToDevice(), because the handlers look the link up by its address
    // and ignore a signal that finds none.
    m_links.emplace(address, std::move(created));
    // Connected before the call: Qt may report a failure from inside connectToDevice().
    watchController(address, controller);
    controller->connectToDevice();
}

void QtBleCentral::watchController(const QString& address, QLowEnergyController* controller)
{
    QObject::connect(controller, &QLowEnergyController::connected, this, [this, address] {
        if (Link* l = link(address)) {
            l->connected = true;
            report([this, address] { emit connected(address); });
        }
    });
    // An error means different things by phase: before the connection is up it ends the attempt,
    // during service discovery it answers the discovery, and otherwise it is kept as the reason
    // for a disconnection to come.
    QObject::connect(controller, &QLowEnergyController::errorOccurred, this,
                     [this, address, controller](QLowEnergyController::Error) {
                         Link* l = link(address);
                         // After a second connectPeripheral() the address may belong to a newer
                         // controller; an error of the old one must not end the new attempt.
                         if (!l || l->controller != controller)
                             return;
                         const QString text = controllerErrorText(*controller);
                         if (!l->connected) {
                             // Removing the link also disconnects its handlers, so a disconnected
                             // signal that follows the error cannot report the same failure twice.
                             removeLink(address);
                             report([this, address, text] { emit connectFailed(address, text); });
                             return;
                         }
                         l->lastError = text;
                         if (l->discoveringServices) {
                             l->discoveringServices = false;
                             report([this, address, text] { emit servicesDiscovered(address, {}, text); });
                         }
                     });
    QObject::connect(controller, &QLowEnergyController::disconnected, this, [this, address, controller] {
        Link* l = link(address);
        if (!l || l->controller != controller)
            return;
        // Copied out first, since removeLink() destroys the Link that `l` points to.
        const bool wasConnected = l->connected;
        const BleError error = l->lastError;
        removeLink(address);
        report([this, address, error, wasConnected] {
            // A connection that was up is reported as lost; one that never came up answers the
            // connectPeripheral() still waiting.
            if (wasConnected)
                emit disconnected(address, error);
            else
                emit connectFailed(address, error);
        });
    });
    QObject::connect(controller, &QLowEnergyController::discoveryFinished, this, [this, address, controller] {
        Link* l = link(address);
        if (!l || l->controller != controller || !l->discoveringServices)
            return;
        // The flag lets each discovery be answered once, by this handler or by the error handler,
        // whichever comes first.
        l->discoveringServices = false;
        QList<BleService> services;
        for (const QBluetoothUuid& uuid : controller->services())
            services.append(BleService{uuid, std::nullopt});
        // BlueZ finishes the discovery inside discoverServices() itself.
        report([this, address, services] { emit servicesDiscovered(address, services, std::nullopt); });
    });
}

// The handlers are cut before the controller disconnects, so the caller gets no disconnected
// signal for an end it asked for itself.
void QtBleCentral::cancelConnection(const QString& address)
{
    const ReentryGuard::Scope scope(m_calls);
    removeLink(address);
}

// ---------------------------------------------------------------- GATT

void QtBleCentral::discoverServices(const QString& address)
{
    const ReentryGuard::Scope scope(m_calls);
    Link* l = link(address);
    if (!l || !l->connected) {
        report([this, address] { emit servicesDiscovered(address, {}, QStringLiteral("The bike is not connected.")); });
        return;
    }
    // Set before the call, because the finish can arrive inside it and the handler ignores a
    // discovery nobody asked for.
    l->discoveringServices = true;
    l->controller->discoverServices();
}

// Gives the one service object kept for this UUID on this link, made at its first use, so the
// waiting queues and the discovery state stay in one place. Null when the controller can't make
// one for that UUID.
QtBleCentral::ServiceLink* QtBleCentral::serviceLink(Link& l, const QBluetoothUuid& uuid)
{
    const QString key = uuid.toString();
    const auto found = l.services.find(key);
    if (found != l.services.end())
        return found->second.get();
    // The controller is the parent, so the service object is deleted with it and the ServiceLink
    // doesn't own it.
    QLowEnergyService* service = l.controller->createServiceObject(uuid, l.controller);
    if (!service)
        return nullptr;
    // On the heap, so its address stays the same as the map grows: the handlers connected below
    // keep that pointer.
    auto created = std::make_unique<ServiceLink>();
    created->service = service;
    ServiceLink* raw = created.get();
    l.services.emplace(key, std::move(created));
    watchService(l.address, *raw);
    return raw;
}

// The index is the position in the service's own list, which resolve() uses to find the way back.
// Two characteristics with one UUID at positions 2 and 3 are thus told apart. One that isn't in
// the list gets -1, which resolve() refuses.
BleCharacteristic QtBleCentral::describe(const QLowEnergyService& service, const QLowEnergyCharacteristic& c)
{
    return BleCharacteristic{service.serviceUuid(), static_cast<int>(service.characteristics().indexOf(c)), c.uuid(),
                             c.properties()};
}

// The list is set even when it is empty: a discovered service without characteristics differs from
// one not discovered yet, which has no list.
BleService QtBleCentral::describe(const QLowEnergyService& service)
{
    QList<BleCharacteristic> characteristics;
    const QList<QLowEnergyCharacteristic> all = service.characteristics();
    for (int i = 0; i < all.size(); ++i)
        characteristics.append(BleCharacteristic{service.serviceUuid(), i, all[i].uuid(), all[i].properties()});
    return BleService{service.serviceUuid(), characteristics};
}

void QtBleCentral::watchService(const QString& address, ServiceLink& s)
{
    QLowEnergyService* service = s.service;
    ServiceLink* sl = &s; // lives as long as the service's connections: both go in removeLink()
    QObject::connect(
        service, &QLowEnergyService::stateChanged, this,
        [this, address, sl](QLowEnergyService::ServiceState state) { onServiceStateChanged(address, *sl, state); });
    QObject::connect(
        service, &QLowEnergyService::errorOccurred, this,
        [this, address, sl](QLowEnergyService::ServiceError error) { onServiceError(address, *sl, error); });
    QObject::connect(service, &QLowEnergyService::characteristicRead, this,
                     [this, address, sl](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                         onCharacteristicRead(address, *sl, c, value);
                     });
    QObject::connect(service, &QLowEnergyService::characteristicChanged, this,
                     [this, address, sl](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                         onCharacteristicChanged(address, *sl, c, value);
                     });
    QObject::connect(service, &QLowEnergyService::characteristicWritten, this,
                     [this, address, sl](const QLowEnergyCharacteristic& c, const QByteArray&) {
                         onCharacteristicWritten(address, *sl, c);
                     });
    QObject::connect(service, &QLowEnergyService::descriptorWritten, this,
                     [this, address, sl](const QLowEnergyDescriptor& descriptor, const QByteArray& value) {
                         onDescriptorWritten(address, *sl, descriptor, value);
                     });
}

namespace {

// For failures: Qt's error names no characteristic, so the one that has waited longest is taken.
// Gives nothing when none waits.
std::optional<QLowEnergyCharacteristic> takeFirst(std::deque<QLowEnergyCharacteristic>& queue)
{
    std::optional<QLowEnergyCharacteristic> c;
    if (!queue.empty()) {
        c = queue.front();
        queue.pop_front();
    }
    return c;
}

// For successes, which do name their characteristic. One entry goes per answer, the oldest equal
// one, so two writes to the same characteristic still need two answers.
bool takeMatching(std::deque<QLowEnergyCharacteristic>& queue, const QLowEnergyCharacteristic& c)
{
    const auto found = std::find(queue.begin(), queue.end(), c);
    if (found == queue.end())
        return false;
    queue.erase(found);
    return true;
}

} // namespace

void QtBleCentral::onServiceStateChanged(const QString& address, ServiceLink& sl, QLowEnergyService::ServiceState state)
{
    if (state != QLowEnergyService::RemoteServiceDiscovered || !sl.discoveryAsked)
        return;
    // Cleared before the report, so a listener that asks again from its handler starts with a
    // clean flag and each discovery is answered once.
    sl.discoveryAsked = false;
    // BlueZ finishes it inside discoverDetails() when no values are read.
    const BleService described = describe(*sl.service);
    report([this, address, described] { emit characteristicsDiscovered(address, described, std::nullopt); });
}

// Finds the request an error belongs to by its kind. A read, write or descriptor error takes the
// oldest entry of its queue, and with an empty queue it ends without a signal. With two writes
// waiting, the first error answers the first write and the second stays queued.
void QtBleCentral::onServiceError(const QString& address, ServiceLink& sl, QLowEnergyService::ServiceError error)
{
    QLowEnergyService* service = sl.service;
    const QString text = serviceErrorText(error);
    switch (error) {
    case QLowEnergyService::CharacteristicReadError:
        if (const auto c = takeFirst(sl.reads)) {
            const BleCharacteristic described = describe(*service, *c);
            report([=, this] { emit valueUpdated(address, described, {}, text); });
        }
        return;
    case QLowEnergyService::CharacteristicWriteError:
        if (const auto c = takeFirst(sl.writes)) {
            const BleCharacteristic described = describe(*service, *c);
            report([=, this] { emit writeCompleted(address, described, text); });
        }
        return;
    case QLowEnergyService::DescriptorWriteError:
        if (const auto c = takeFirst(sl.notifies)) {
            const BleCharacteristic described = describe(*service, *c);
            report([=, this] { emit notificationStateChanged(address, described, false, text); });
        }
        return;
    default:
        break;
    }
    // The remaining kinds name no operation, so one that comes while a discovery is awaited is
    // taken as that discovery's failure; without this the caller would wait for good.
    if (sl.discoveryAsked) {
        sl.discoveryAsked = false;
        const QBluetoothUuid uuid = service->serviceUuid();
        report([=, this] { emit characteristicsDiscovered(address, BleService{uuid, std::nullopt}, text); });
        return;
    }
    // Nobody waits for an answer here, so there is no signal to send it with.
    qCWarning(bluetoothLog) << "service" << service->serviceUuid() << "failed:" << error;
}

void QtBleCentral::onCharacteristicRead(const QString& address, ServiceLink& sl, const QLowEnergyCharacteristic& c,
                                        const QByteArray& value)
{
    // Keeps the queue in step, so that a later read error is charged to a read still waiting. The
    // value is reported whether or not an entry was found.
    takeMatching(sl.reads, c);
    const BleCharacteristic described = describe(*sl.service, c);
    report([=, this] { emit valueUpdated(address, described, value, std::nullopt); });
}

// Notifications and indications arrive here. They were not requested one by one, so no queue is
// touched, and they share valueUpdated with the reads.
void QtBleCentral::onCharacteristicChanged(const QString& address, ServiceLink& sl, const QLowEnergyCharacteristic& c,
                                           const QByteArray& value)
{
    const BleCharacteristic described = describe(*sl.service, c);
    report([=, this] { emit valueUpdated(address, described, value, std::nullopt); });
}

void QtBleCentral::onCharacteristicWritten(const QString& address, ServiceLink& sl, const QLowEnergyCharacteristic& c)
{
    // Writes without response may echo here too: only awaited ones are answered.
    if (!takeMatching(sl.writes, c))
        return;
    const BleCharacteristic described = describe(*sl.service, c);
    report([=, this] { emit writeCompleted(address, described, std::nullopt); });
}

void QtBleCentral::onDescriptorWritten(const QString& address, ServiceLink& sl, const QLowEnergyDescriptor& descriptor,
                                       const QByteArray& value)
{
    // Qt names the descriptor, not its characteristic, so the waiting characteristic whose
    // configuration descriptor it is gets looked up. A descriptor nobody waits for is ignored.
    const auto found = std::find_if(sl.notifies.begin(), sl.notifies.end(),
                                    [&](const auto& c) { return c.clientCharacteristicConfiguration() == descriptor; });
    if (found == sl.notifies.end())
        return;
    // Copied before the erase, which makes `found` invalid.
    const QLowEnergyCharacteristic c = *found;
    sl.notifies.erase(found);
    // The bytes written tell which way the switch went: either enabling value means on, and the
    // disabling one gives false without an error.
    const bool notifying = value == QLowEnergyCharacteristic::CCCDEnableNotification ||
                           value == QLowEnergyCharacteristic::CCCDEnableIndication;
    const BleCharacteristic described = describe(*sl.service, c);
    report([=, this] { emit notificationStateChanged(address, described, notifying, std::nullopt); });
}

void QtBleCentral::discoverCharacteristics(const QString& address, const QBluetoothUuid& uuid)
{
    const ReentryGuard::Scope scope(m_calls);
    Link* l = link(address);
    // No connection and no such service both give null here and get the same answer.
    ServiceLink* s = l && l->connected ? serviceLink(*l, uuid) : nullptr;
    if (!s) {
        report([this, address, uuid] {
            emit characteristicsDiscovered(address, BleService{uuid, std::nullopt},
                                           QStringLiteral("The bike doesn't offer that service."));
        });
        return;
    }
    // A service already discovered won't change its state again, so waiting for the handler would
    // never end; the answer comes from what is known.
    if (s->service->state() == QLowEnergyService::RemoteServiceDiscovered) {
        const BleService described = describe(*s->service);
        report([this, address, described] { emit characteristicsDiscovered(address, described, std::nullopt); });
        return;
    }
    s->discoveryAsked = true;
    // A discovery already under way is joined instead of started twice; asks made while it runs
    // share one answer. Skipping the values keeps it from reading each characteristic; readValue()
    // fetches those wanted.
    if (s->service->state() != QLowEnergyService::RemoteServiceDiscovering)
        s->service->discoverDetails(QLowEnergyService::SkipValueDiscovery);
}

// Turns the caller's description back into Qt's characteristic. The description may come from an
// earlier connection, so position and UUID must both fit the present list: with three
// characteristics, index 3 is refused, and so is index 1 if another UUID stands there. It creates
// no service object, so a service whose characteristics were never asked for gives nothing. The
// pointer in the result holds until removeLink(), so it is used at once and not stored.
std::optional<QtBleCentral::Resolved> QtBleCentral::resolve(const QString& address, const BleCharacteristic& c)
{
    Link* l = link(address);
    if (!l || !l->connected)
        return std::nullopt;
    const auto found = l->services.find(c.service.toString());
    if (found == l->services.end())
        return std::nullopt;
    const QList<QLowEnergyCharacteristic> all = found->second->service->characteristics();
    if (c.index < 0 || c.index >= all.size() || all[c.index].uuid() != c.uuid)
        return std::nullopt;
    return Resolved{found->second.get(), all[c.index]};
}

void QtBleCentral::readValue(const QString& address, const BleCharacteristic& c)
{
    const ReentryGuard::Scope scope(m_calls);
    const std::optional<Resolved> resolved = resolve(address, c);
    if (!resolved) {
        report([=, this] { emit valueUpdated(address, c, {}, QStringLiteral("The bike is not connected.")); });
        return;
    }
    // Queued before the request goes out: an error raised inside the call has to find its entry.
    resolved->service->reads.push_back(resolved->characteristic);
    resolved->service->service->readCharacteristic(resolved->characteristic);
}

void QtBleCentral::setNotify(const QString& address, const BleCharacteristic& c, bool enabled)
{
    const ReentryGuard::Scope scope(m_calls);
    const std::optional<Resolved> resolved = resolve(address, c);
    // A default descriptor is invalid, so one test below covers both a characteristic that didn't
    // resolve and one without a configuration descriptor.
    const QLowEnergyDescriptor configuration =
        resolved ? resolved->characteristic.clientCharacteristicConfiguration() : QLowEnergyDescriptor();
    if (!configuration.isValid()) {
        report([=, this] {
            emit notificationStateChanged(address, c, false, QStringLiteral("The bike can't send this value."));
        });
        return;
    }
    QByteArray value = QLowEnergyCharacteristic::CCCDDisable;
    if (enabled) {
        // Notifications are preferred when the characteristic offers both; indications are asked
        // for when Notify is missing.
        value = c.has(BleCharacteristic::Property::Notify) ? QLowEnergyCharacteristic::CCCDEnableNotification
                                                           : QLowEnergyCharacteristic::CCCDEnableIndication;
    }
    resolved->service->notifies.push_back(resolved->characteristic);
    resolved->service->service->writeDescriptor(configuration, value);
}

void QtBleCentral::writeValue(const QString& address, const BleCharacteristic& c, const QByteArray& value,
                              BleWriteType type)
{
    const ReentryGuard::Scope scope(m_calls);
    const bool withResponse = type == BleWriteType::withResponse;
    const std::optional<Resolved> resolved = resolve(address, c);
    if (!resolved) {
        // A write without response is dropped silently here, in line with its having no answer
        // when it succeeds.
        if (withResponse)
            report([=, this] { emit writeCompleted(address, c, QStringLiteral("The bike is not connected.")); });
        return;
    }
    // Only writes with response wait for an answer. Leaving the others out lets
    // onCharacteristicWritten() tell an echo of them from a real confirmation.
    if (withResponse)
        resolved->service->writes.push_back(resolved->characteristic);
    resolved->service->service->writeCharacteristic(resolved->characteristic, value,
                                                    withResponse ? QLowEnergyService::WriteWithResponse
                                                                 : QLowEnergyService::WriteWithoutResponse);
}
