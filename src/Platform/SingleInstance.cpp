/*
 * Makes one process per session the owner of a D-Bus name, or of a lock file where the bus gives
 * no usable answer, and turns a later launch into an Activate call on that owner. claim() asks
 * ownBusName() first: an owned name settles it, an unavailable bus leads to claimLock(), and a
 * taken name leads to a blocking call to its owner. m_ownsName and m_lock record what is held, so
 * release() undoes exactly that. Where neither can be tried, the launch goes ahead rather than
 * being refused.
 */
#include "Platform/SingleInstance.h"

#include "Platform/ApplicationId.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(instanceLog, "com.tallowby.glowmill.desktop")

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
const QString startupIdKey = QStringLiteral("desktop-startup-id");
const QString activationTokenKey = QStringLiteral("activation-token");

// The running one answers at once from its event loop; a longer wait means it hangs, and this launch
// says so instead of waiting on.
constexpr int activateTimeoutMs = 15000;

} // namespace

QString SingleInstance::objectPath()
{
    // An id org.example.App gives /org/example/App. Nothing but the dots is changed, so the rest
    // of the id must already be legal in an object path: letters, digits and underscores.
    return QLatin1Char('/') + QString::fromLatin1(applicationId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

QString SingleInstance::lockPath(const QString& runtimeFolder)
{
    return QDir(runtimeFolder).filePath(QString::fromLatin1(applicationId) + QStringLiteral(".lock"));
}

QVariantMap SingleInstance::platformData(const QProcessEnvironment& environment)
{
    QVariantMap data;
    // A variable that is set but empty counts as absent, so its key is left out and Activate()
    // falls through to the next one.
    if (const QString id = environment.value(QStringLiteral("DESKTOP_STARTUP_ID")); !id.isEmpty())
        data.insert(startupIdKey, id);
    if (const QString token = environment.value(QStringLiteral("XDG_ACTIVATION_TOKEN")); !token.isEmpty())
        data.insert(activationTokenKey, token);
    return data;
}

SingleInstance::SingleInstance(QDBusConnection sessionBus, std::function<QString()> runtimeFolder, QObject* parent)
    : QObject(parent), m_bus(std::move(sessionBus)), m_runtimeFolder(std::move(runtimeFolder))
{}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    // Destroying the QLockFile unlocks it. The lock and the name are never held together, since
    // claimLock() runs only after the name could not be had.
    m_lock.reset();
    if (!m_ownsName)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit release(), stops
    // above. The name then goes before the object, the reverse of ownBusName(), so that no launch
    // sees an owned name without an object behind it.
    m_ownsName = false;
    if (QDBusConnectionInterface* bus = m_bus.interface())
        bus->unregisterService(QString::fromLatin1(applicationId));
    m_bus.unregisterObject(objectPath());
}

SingleInstance::Claim SingleInstance::claim(const QVariantMap& platformData)
{
    // A repeated call keeps the first answer while something is held. A launch that went ahead
    // unguarded holds neither and tries again here.
    if (m_ownsName || m_lock)
        return Claim::first;
    // Twice: the running one may end between the refused name and the call that finds it gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (ownBusName()) {
        case BusAnswer::owned:
            return Claim::first;
        case BusAnswer::unavailable:
            return claimLock();
        case BusAnswer::taken:
            break;
        }
        QDBusMessage activate = QDBusMessage::createMethodCall(QString::fromLatin1(applicationId), objectPath(),
                                                               applicationInterface, QStringLiteral("Activate"));
        // This launch is the start; the bus is not to start another one.
        activate.setAutoStartService(false);
        activate << platformData;
        const QDBusMessage reply = m_bus.call(activate, QDBus::Block, activateTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return Claim::activatedOther;
        const QDBusError error(reply);
        // Both errors mean that the name has no owner any more, so the loop goes round and tries
        // to own it. The second is compared by name because QDBusError has no type for it. With
        // any other error, a timeout for example, the name may still be owned and another try
        // would gain nothing.
        if (error.type() != QDBusError::ServiceUnknown &&
            error.name() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            qCWarning(instanceLog) << "the running Glowmill did not come forward:" << error.name() << error.message();
            return Claim::otherRunning;
        }
    }
    // Reached when both passes found the name taken and then its owner gone.
    return Claim::otherRunning;
}

void SingleInstance::Activate(const QVariantMap& platformData)
{
    // The activation token is preferred and the startup id is the fallback. Qt replies to the
    // caller once this slot returns, so directly connected receivers run while the other launch
    // still blocks in claim().
    QString token = platformData.value(activationTokenKey).toString();
    if (token.isEmpty())
        token = platformData.value(startupIdKey).toString();
    emit activationRequested(token);
}

SingleInstance::BusAnswer SingleInstance::ownBusName()
{
    if (!m_bus.isConnected())
        return BusAnswer::unavailable;
    // The object first: a launch that sees the name owned can always reach Activate.
    if (!m_bus.registerObject(objectPath(), applicationInterface, this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(instanceLog) << "cannot offer Activate on the session bus:" << m_bus.lastError().message();
        return BusAnswer::unavailable;
    }
    // Without DontQueueService a refused launch would stay in the bus's queue and be handed the
    // name later, after it had decided to end.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        QString::fromLatin1(applicationId), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_ownsName = true;
        return BusAnswer::owned;
    }
    // Needed for the second pass too: registerObject() refuses a path that is already in use,
    // which would make that pass report the bus as unavailable.
    m_bus.unregisterObject(objectPath());
    // A valid reply other than ServiceRegistered means another process has the name; an invalid
    // one means the request itself failed.
    if (reply.isValid())
        return BusAnswer::taken;
    qCWarning(instanceLog) << "cannot own" << applicationId << "on the session bus:" << reply.error().message();
    return BusAnswer::unavailable;
}

SingleInstance::Claim SingleInstance::claimLock()
{
    const QString folder = m_runtimeFolder ? m_runtimeFolder() : QString();
    if (folder.isEmpty()) {
        qCWarning(instanceLog) << "no runtime folder for the lock: nothing keeps a second Glowmill from starting";
        return Claim::first;
    }
    auto lock = std::make_unique<QLockFile>(lockPath(folder));
    // Held for the whole run, however long: only a holder that is gone leaves a stale lock.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return Claim::first;
    }
    // Only this error shows that another process holds the lock. Others, such as a folder without
    // write permission, say nothing about a second Glowmill, so the launch goes ahead.
    if (lock->error() == QLockFile::LockFailedError)
        return Claim::otherRunning;
    qCWarning(instanceLog) << "cannot take the lock" << lockPath(folder)
                           << ": nothing keeps a second Glowmill from starting";
    return Claim::first;
}
