/*
 * Follows AT-SPI's screen-reader switch on the session bus and reports changes through
 * runningChanged. The value arrives either as the reply to read or with a PropertiesChanged
 * signal, and both go through take and setRunning. They share m_readGeneration, which lets a newer
 * read or signal cancel a reply still awaited. When the launcher loses its owner, no screen reader
 * counts as running; a new owner is asked afresh.
 */
#include "Platform/AtSpiScreenReader.h"

#include "Platform/DBusAnswer.h"

#include "Platform/BusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(screenReaderLog, "com.tallowby.glowmill.desktop")

namespace {

const QString launcherService = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString screenReaderProperty = QStringLiteral("ScreenReaderEnabled");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

AtSpiScreenReader::AtSpiScreenReader(QDBusConnection sessionBus, QObject* parent)
    : ScreenReader(parent), m_sessionBus(std::move(sessionBus))
{
    if (!m_sessionBus.isConnected()) {
        qCInfo(screenReaderLog) << "no session bus: no screen reader is followed";
        return;
    }
    // No service name: QtDBus would look its owner up with a blocking call. The slot checks the sender.
    if (!m_sessionBus.connect(QString(), launcherPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                              SLOT(propertiesChanged(QString, QVariantMap, QStringList))))
        qCWarning(screenReaderLog) << "cannot listen for the screen reader's state:"
                                   << m_sessionBus.lastError().message();
    m_launcher = new BusNameOwner(m_sessionBus, launcherService, this);
    connect(m_launcher, &BusNameOwner::ownerChanged, this, [this] {
        if (m_launcher->owner().isEmpty())
            setRunning(false);
        else
            read();
    });
    // The signal is subscribed to before this first read, so a change made while the reply is on
    // its way is not missed.
    read();
}

QCoro::Task<> AtSpiScreenReader::read()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(launcherService, launcherPath, propertiesInterface, QStringLiteral("Get"));
    call << statusInterface << screenReaderProperty;
    const QPointer self(this);
    const int generation = ++m_readGeneration;
    const QDBusPendingReply<QDBusVariant> reply = co_await DBusAnswer<QDBusVariant>(m_sessionBus.asyncCall(call));
    // The object may be gone once the coroutine resumes, so self is tested before any member is
    // touched. With reads 1 and 2 both pending, the reply to 1 finds the counter at 2 and is
    // dropped.
    if (!self || generation != m_readGeneration)
        co_return;
    if (reply.isError()) {
        qCInfo(screenReaderLog) << "no screen-reader state from AT-SPI:" << reply.error().name();
        setRunning(false);
        co_return;
    }
    take(reply.value().variant());
}

void AtSpiScreenReader::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated)
{
    if (!m_launcher || !m_launcher->isOwner(message().service()) || interface != statusInterface)
        return;
    const auto value = changed.constFind(screenReaderProperty);
    if (value != changed.constEnd()) {
        // A value carried by the signal overrides a read still pending, whose reply is then
        // dropped on arrival.
        ++m_readGeneration;
        take(*value);
    } else if (invalidated.contains(screenReaderProperty)) {
        read();
    }
}

void AtSpiScreenReader::take(const QVariant& value)
{
    // The type must match exactly, as toBool would also convert numbers and texts, making the text
    // "yes" true.
    if (value.metaType() != QMetaType::fromType<bool>()) {
        qCInfo(screenReaderLog) << "the screen-reader state is not a Boolean:" << value;
        setRunning(false);
        return;
    }
    setRunning(value.toBool());
}

void AtSpiScreenReader::setRunning(bool running)
{
    if (running == m_running)
        return;
    // Stored before the signal goes out, so that a slot asking for the state sees the new one.
    m_running = running;
    emit runningChanged();
}
