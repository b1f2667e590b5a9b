/*
 * Follows one bus name by joining two sources: a single GetNameOwner call for the present owner,
 * and a service watcher for what happens after it. Both end in setOwner(), which alone writes
 * m_owner and emits ownerChanged(). The watcher is connected before the question is sent, and
 * m_changeSeen lets a reported change win over an answer that arrives after it.
 */
#include "Platform/BusNameOwner.h"

#include "Platform/DBusAnswer.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>

BusNameOwner::BusNameOwner(QDBusConnection connection, const QString& name, QObject* parent) : QObject(parent)
{
    if (!connection.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(name, connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                m_changeSeen = true;
                setOwner(newOwner);
            });

    askOwner(connection, name);
}

QCoro::Task<> BusNameOwner::askOwner(QDBusConnection connection, QString name)
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << name;
    // The coroutine can outlast this object, so the pointer is tested before a member is touched.
    const QPointer self(this);
    const QDBusPendingReply<QString> reply = co_await DBusAnswer<QString>(connection.asyncCall(ask));
    // An error here only means that nobody owns the name yet.
    if (self && !m_changeSeen && !reply.isError())
        setOwner(reply.value());
}

void BusNameOwner::setOwner(const QString& owner)
{
    if (owner == m_owner)
        return;
    m_owner = owner;
    emit ownerChanged();
}
