#include "Platform/LogindSleepNotifier.h"

#include "Platform/DBusAnswer.h"

#include "Platform/BusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(sleepLog, "com.tallowby.glowmill.desktop")

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

LogindSleepNotifier::LogindSleepNotifier(QDBusConnection systemBus, QObject* parent)
    : SleepNotifier(parent), m_systemBus(std::move(systemBus))
{
    if (!m_systemBus.isConnected()) {
        qCInfo(sleepLog) << "no system bus: sleep is not announced";
        return;
    }
    // No service name here: a name would make QtDBus look its owner up with a blocking call. The
    // sender is checked in the slot instead.
    if (!m_systemBus.connect(QString(), logindPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool))))
        qCWarning(sleepLog) << "cannot listen for logind's sleep signal:" << m_systemBus.lastError().message();
    m_logind = new BusNameOwner(m_systemBus, logindService, this);
    connect(m_logind, &BusNameOwner::ownerChanged, this, [this] {
        // A new logind knows nothing of the old one's inhibitors, nor of a sleep it was preparing.
        ++m_logindGeneration;
        m_delayLock = QDBusUnixFileDescriptor();
        m_delayPending = false;
        m_sleeping = false;
        if (!m_logind->owner().isEmpty())
            takeDelay();
    });
}

void LogindSleepNotifier::prepareForSleep(bool start)
{
    if (!m_logind || !m_logind->isOwner(message().service()))
        return;
    if (start) {
        m_sleeping = true;
        emit willSleep();
        // The receivers have run: let the computer sleep.
        m_delayLock = QDBusUnixFileDescriptor();
    } else {
        m_sleeping = false;
        takeDelay();
    }
}

QCoro::Task<> LogindSleepNotifier::takeDelay()
{
    if (m_delayPending || m_delayLock.isValid() || m_sleeping)
        co_return;
    m_delayPending = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(logindService, logindPath, managerInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Glowmill")
         << QStringLiteral("Pause the game before the computer sleeps") << QStringLiteral("delay");
    const QPointer self(this);
    const int generation = m_logindGeneration;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply =
        co_await DBusAnswer<QDBusUnixFileDescriptor>(m_systemBus.asyncCall(call));
    if (!self || generation != m_logindGeneration)
        co_return;
    m_delayPending = false;
    if (reply.isError()) {
        qCInfo(sleepLog) << "logind did not take a sleep delay:" << reply.error().name() << reply.error().message();
        co_return;
    }
    // Asked before the computer began to go to sleep: holding it now would only delay the sleep.
    if (!m_sleeping)
        m_delayLock = reply.value();
}
