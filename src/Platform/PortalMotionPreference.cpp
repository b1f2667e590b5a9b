/*
 * Derives m_reduceMotion from two sources, an asynchronous read() and the SettingChanged signal.
 * Both advance m_readGeneration, which makes older answers void, and both pass their value to
 * take(), which checks and inverts it. setReduceMotion() alone writes the result and notifies. A
 * failed read, a portal that leaves the bus or a value that is not a Boolean sets it to false.
 */
#include "Platform/PortalMotionPreference.h"

#include "Platform/DBusAnswer.h"

#include "Platform/BusNameOwner.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(motionLog, "com.tallowby.glowmill.desktop")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Read() of older portals wraps the value in one variant more than the signature says.
QVariant unwrap(QVariant value)
{
    // At most four layers are peeled, which bounds the work on oddly nested input. If Read()
    // answers with a Boolean inside two variants, read() removes the outer one and a single pass
    // here removes the other; a plain Boolean passes through unchanged.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalMotionPreference::PortalMotionPreference(QDBusConnection sessionBus, QObject* parent)
    : MotionPreference(parent), m_sessionBus(std::move(sessionBus))
{
    if (!m_sessionBus.isConnected()) {
        qCInfo(motionLog) << "no session bus: motion is allowed";
        return;
    }
    // No service name: QtDBus would look its owner up with a blocking call. The slot checks the sender.
    if (!m_sessionBus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                              SLOT(settingChanged(QDBusMessage))))
        qCWarning(motionLog) << "cannot listen for the portal's setting changes:" << m_sessionBus.lastError().message();
    m_portal = new BusNameOwner(m_sessionBus, portalService, this);
    // Until the owner is known, settingChanged() turns every signal away. The read started here
    // when the owner appears picks up a change announced in that gap.
    connect(m_portal, &BusNameOwner::ownerChanged, this, [this] {
        if (m_portal->owner().isEmpty())
            setReduceMotion(false);
        else
            read();
    });
    // Asked at once, not when the owner is known: the call also starts a portal that is activated on demand.
    read();
}

QCoro::Task<> PortalMotionPreference::read()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << interfaceGroup << animationsKey;
    const QPointer self(this);
    // If the constructor's read is number 1 and the portal's appearance starts number 2, the
    // answer to 1 is dropped, whichever arrives first.
    const int generation = ++m_readGeneration;
    const QDBusPendingReply<QDBusVariant> reply = co_await DBusAnswer<QDBusVariant>(m_sessionBus.asyncCall(call));
    // self must be tested first, as the generation is a member of the object that may be gone.
    if (!self || generation != m_readGeneration)
        co_return;
    if (reply.isError()) {
        qCInfo(motionLog) << "no animation setting from the desktop portal, motion is allowed:" << reply.error().name();
        setReduceMotion(false);
        co_return;
    }
    take(reply.value().variant());
}

void PortalMotionPreference::settingChanged(const QDBusMessage& signal)
{
    const QVariantList arguments = signal.arguments();
    // The size test has to come before the indexing. The signal also covers other groups and keys,
    // which are ignored here.
    if (!m_portal || !m_portal->isOwner(signal.service()) || arguments.size() != 3 ||
        arguments[0].toString() != interfaceGroup || arguments[1].toString() != animationsKey)
        return;
    // A change is newer than any read still on its way.
    ++m_readGeneration;
    take(arguments[2]);
}

void PortalMotionPreference::take(const QVariant& value)
{
    const QVariant setting = unwrap(value);
    // The type is compared because toBool() also converts other types: the text "off" would come
    // out as true.
    if (setting.metaType() != QMetaType::fromType<bool>()) {
        qCInfo(motionLog) << "the animation setting is not a Boolean, motion is allowed:" << setting;
        setReduceMotion(false);
        return;
    }
    // The setting says that animations are enabled, so true becomes reduceMotion false.
    setReduceMotion(!setting.toBool());
}

void PortalMotionPreference::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    // Stored before the signal, so a receiver that calls reduceMotion() gets the new value.
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}
