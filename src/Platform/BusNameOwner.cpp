/*
 * Combines a watcher for later changes with one question about the present owner. Both lead to
 * setOwner(), which signals only real changes. On a closed connection neither is set up and the
 * owner stays empty.
 */
#include "Platform/BusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

BusNameOwner::BusNameOwner(QDBusConnection connection, const QString& name, QObject* parent) : QObject(parent)
{
    if (!connection.isConnected())
        return;
    // Set up before the question is sent, so that no change can slip between the two.
    m_watcher = new QDBusServiceWatcher(name, connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // Set even when the new owner is empty; otherwise the late answer could bring back
                // an owner that has already left.
                m_changeSeen = true;
                setOwner(newOwner);
            });

    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << name;
    auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QString> reply = *call;
        // An error here only means that nobody owns the name yet.
        if (!m_changeSeen && !reply.isError())
            setOwner(reply.value());
    });
}

void BusNameOwner::setOwner(const QString& owner)
{
    if (owner == m_owner)
        return;
    // Stored before the signal, because slots read owner() in response.
    m_owner = owner;
    emit ownerChanged();
}
