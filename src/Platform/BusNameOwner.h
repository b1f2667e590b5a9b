#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Follows which connection owns a well-known bus name, without a blocking call: the current owner is
// asked for asynchronously and every later change comes from the bus. Lets a layer accept a signal
// only from the service it expects, and notice when that service starts or goes away.
class BusNameOwner final : public QObject {
    Q_OBJECT

public:
    BusNameOwner(QDBusConnection connection, const QString& name, QObject* parent = nullptr);

    // The owner's unique name (":1.42"); empty while nobody owns the name or the answer is pending.
    QString owner() const { return m_owner; }
    // True when `sender` (a unique name) is the current owner.
    bool isOwner(const QString& sender) const { return !m_owner.isEmpty() && sender == m_owner; }

signals:
    // The name got an owner, lost it or changed hands.
    void ownerChanged();

private:
    QCoro::Task<> askOwner(QDBusConnection connection, QString name);
    void setOwner(const QString& owner);

    QString m_owner;
    // Set by the first change the bus reports; the answer to the first question is older then.
    bool m_changeSeen = false;
    QDBusServiceWatcher* m_watcher = nullptr;
};
