/*
 * Asks the desktop portal and logind independently to hold off idle, and keeps what each one
 * grants: a request handle that has to be closed, and a descriptor that has to stay open. begin()
 * stamps both questions with a new generation, and each coroutine stores its answer only while
 * current() accepts that number. end() releases what has arrived so far and leaves later answers
 * to the coroutines.
 */
#include "Platform/DesktopProcessActivity.h"

#include "Platform/DBusAnswer.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

#include <utility>

Q_LOGGING_CATEGORY(activityLog, "com.tallowby.glowmill.desktop")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString logindService = QStringLiteral("org.freedesktop.login1");

// The portal's Inhibit flags.
constexpr uint inhibitSuspend = 4;
constexpr uint inhibitIdle = 8;

} // namespace

DesktopProcessActivity::DesktopProcessActivity(QDBusConnection sessionBus, QDBusConnection systemBus, QObject* parent)
    : QObject(parent), m_sessionBus(std::move(sessionBus)), m_systemBus(std::move(systemBus))
{}

DesktopProcessActivity::~DesktopProcessActivity()
{
    // Answers still on their way are released when they come, without this object.
    end();
}

void DesktopProcessActivity::begin(const QString& reason)
{
    if (m_held)
        return;
    m_held = true;
    // Tells apart answers that m_held alone could not. After begin(), end(), begin() the
    // generation is 2 and m_held is true again, so an answer stamped 1 still fails current() and
    // is released.
    ++m_generation;
    requestPortal(m_generation, reason);
    requestLogind(m_generation, reason);
}

void DesktopProcessActivity::end()
{
    if (!m_held)
        return;
    m_held = false;
    // The exchange empties the member as the handle is handed over, so a handle is not closed a
    // second time by a later end().
    if (!m_portalHandle.isEmpty())
        closePortalRequest(m_sessionBus, std::exchange(m_portalHandle, QString()));
    // Closing our descriptor ends logind's inhibitor.
    m_idleLock = QDBusUnixFileDescriptor();
}

QCoro::Task<> DesktopProcessActivity::requestPortal(int generation, QString reason)
{
    if (!m_sessionBus.isConnected()) {
        qCInfo(activityLog) << "no session bus: the desktop is not asked to stay awake";
        co_return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    // Both flags are uint, so 8 | 4 = 12 goes out as an unsigned D-Bus integer, the type Inhibit
    // takes for its flags.
    call << QString() << (inhibitIdle | inhibitSuspend) << QVariantMap{{QStringLiteral("reason"), reason}};
    const QPointer self(this);
    // A copy of the connection: a handle that arrives after this object is gone must still be
    // closed, and m_sessionBus is gone by then.
    const QDBusConnection bus = m_sessionBus;
    const QDBusPendingReply<QDBusObjectPath> reply = co_await DBusAnswer<QDBusObjectPath>(bus.asyncCall(call));
    // Tested before self, since this branch uses only the reply and the log.
    if (reply.isError()) {
        qCInfo(activityLog) << "the desktop portal did not inhibit idle:" << reply.error().name()
                            << reply.error().message();
        co_return;
    }
    // From here on the inhibition exists at the portal, so each path must either store the handle
    // or close it.
    const QString handle = reply.value().path();
    if (!self || !self->current(generation)) {
        closePortalRequest(bus, handle);
        co_return;
    }
    if (!m_portalHandle.isEmpty())
        closePortalRequest(bus, m_portalHandle);
    m_portalHandle = handle;
}

QCoro::Task<> DesktopProcessActivity::requestLogind(int generation, QString reason)
{
    if (!m_systemBus.isConnected()) {
        qCInfo(activityLog) << "no system bus: logind is not asked to hold off idle";
        co_return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(logindService, QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("Glowmill") << reason << QStringLiteral("block");
    const QPointer self(this);
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply =
        co_await DBusAnswer<QDBusUnixFileDescriptor>(m_systemBus.asyncCall(call));
    if (reply.isError()) {
        qCInfo(activityLog) << "logind did not take an idle inhibitor:" << reply.error().name()
                            << reply.error().message();
        co_return;
    }
    // A stale answer's descriptor closes with the reply.
    if (self && current(generation))
        m_idleLock = reply.value();
}

// Static, with the connection passed in, because requestPortal() also calls it when its object no
// longer exists. The handle is itself the object path that Close is sent to.
void DesktopProcessActivity::closePortalRequest(QDBusConnection bus, const QString& handle)
{
    const QDBusMessage close = QDBusMessage::createMethodCall(
        portalService, handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
    // Waits on its own: it must see its answer even when this object is gone by then.
    [](QDBusPendingCall pending) -> QCoro::Task<> {
        // The pending call comes in as a parameter because parameters are copied into the
        // coroutine frame. A capture would die with the temporary lambda at the end of the
        // statement, before the answer is in.
        const QDBusPendingReply<> reply = co_await DBusAnswer<>(pending);
        if (reply.isError())
            qCInfo(activityLog) << "the desktop portal's inhibition did not close:" << reply.error().message();
    }(bus.asyncCall(close));
}
