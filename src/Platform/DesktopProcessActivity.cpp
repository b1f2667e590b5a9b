/*
 * Requests two independent inhibitors in begin() and gives them up in end(). Each answer arrives
 * later, tagged with the generation it was asked under, and is kept only while that generation is
 * still held. The portal's inhibition is an object that needs a Close call, whereas logind's ends
 * with its descriptor, so only the portal has a closing routine. Calls do not nest: one end()
 * undoes however many begin() calls came before it.
 */
#include "Platform/DesktopProcessActivity.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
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
    // Releases what is already held. It also clears m_held, but answers still pending are
    // recognised by the null QPointer once this object is gone.
    end();
    // Answers still on their way are released when they come, without this object.
    for (QDBusPendingCallWatcher* pending : findChildren<QDBusPendingCallWatcher*>(Qt::FindDirectChildrenOnly))
        pending->setParent(nullptr);
}

void DesktopProcessActivity::begin(const QString& reason)
{
    // A second begin() while held is ignored, its reason included; the first reason stays in force
    // until end().
    if (m_held)
        return;
    m_held = true;
    // Raised before the requests go out, since they carry it. After begin, end, begin, an answer
    // to the first request bears 1 while the counter is at 2, so it is released although m_held is
    // true again.
    ++m_generation;
    requestPortal(m_generation, reason);
    requestLogind(m_generation, reason);
}

void DesktopProcessActivity::end()
{
    if (!m_held)
        return;
    // From here current() is false for every generation, so an answer still on its way will not be
    // stored.
    m_held = false;
    // The exchange empties the member, so the same handle cannot be closed twice.
    if (!m_portalHandle.isEmpty())
        closePortalRequest(m_sessionBus, std::exchange(m_portalHandle, QString()));
    // Closing our descriptor ends logind's inhibitor.
    m_idleLock = QDBusUnixFileDescriptor();
}

void DesktopProcessActivity::requestPortal(int generation, const QString& reason)
{
    // Only this half is skipped. The activity still counts as held, and logind is asked
    // regardless.
    if (!m_sessionBus.isConnected()) {
        qCInfo(activityLog) << "no session bus: the desktop is not asked to stay awake";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    // The flags combine to 8 | 4 = 12. Both constants are uint because QtDBus derives the D-Bus
    // type from the C++ type, and the portal expects an unsigned integer here.
    call << QString() << (inhibitIdle | inhibitSuspend) << QVariantMap{{QStringLiteral("reason"), reason}};
    auto* watcher = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(call), this);
    // The watcher, not this object, is the connection's context, so the handler still runs after
    // the destructor has detached the watcher. That is why it captures a QPointer and its own copy
    // of the bus.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self = QPointer(this), bus = m_sessionBus, generation](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    qCInfo(activityLog) << "the desktop portal did not inhibit idle:" << reply.error().name()
                                        << reply.error().message();
                    return;
                }
                const QString handle = reply.value().path();
                // The desktop granted an inhibition that nobody wants any more. Dropping the
                // handle would not end it, so it is closed explicitly.
                if (!self || !self->current(generation)) {
                    closePortalRequest(bus, handle);
                    return;
                }
                // There is room for one handle only; overwriting an open one would leave no way to
                // close it from here.
                if (!self->m_portalHandle.isEmpty())
                    closePortalRequest(bus, self->m_portalHandle);
                self->m_portalHandle = handle;
            });
}

void DesktopProcessActivity::requestLogind(int generation, const QString& reason)
{
    if (!m_systemBus.isConnected()) {
        qCInfo(activityLog) << "no system bus: logind is not asked to hold off idle";
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(logindService, QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // The arguments are what to inhibit, who asks, why, and the mode; "block" holds the action off
    // for as long as the lock exists, where "delay" would only postpone it.
    call << QStringLiteral("idle") << QStringLiteral("Glowmill") << reason << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call), this);
    // As with the portal, the watcher is the context and the object is reached through a QPointer,
    // which is null once the object is destroyed.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self = QPointer(this), generation](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                if (reply.isError()) {
                    qCInfo(activityLog) << "logind did not take an idle inhibitor:" << reply.error().name()
                                        << reply.error().message();
                    return;
                }
                // A stale answer's descriptor closes with the reply.
                if (self && self->current(generation))
                    self->m_idleLock = reply.value();
            });
}

// Static, with the bus passed by value, so that a late portal answer can call it without the
// object. The handle is the object path on which the portal exposes the request.
void DesktopProcessActivity::closePortalRequest(QDBusConnection bus, const QString& handle)
{
    const QDBusMessage close = QDBusMessage::createMethodCall(
        portalService, handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
    // Owned by nobody: it must see its answer even when this object is gone by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(close));
    // With no parent to delete it, the watcher must delete itself here. A failure is only logged,
    // as the handle has already been given up.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            qCInfo(activityLog) << "the desktop portal's inhibition did not close:" << w->error().message();
    });
}
