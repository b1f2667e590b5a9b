#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>
#include <optional>

class QProcess;

// A D-Bus of the test's own: a dbus-daemon on a socket in a temporary directory, with no service
// activation, so that nothing of this machine answers on it. python3-dbusmock services are started
// on it from the templates in tests/support/dbusmock (desktop_portal.py, a11y_status.py) or
// dbusmock's own (logind). It stands in for the session bus or the system bus alike; a test that needs
// both makes two. Everything is stopped on destruction.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon; why it cannot be started (a tool missing), or absent.
    std::optional<QString> start();
    QByteArray address() const;
    // A connection of the test's own to this bus, for the layer under test and for calling the mocks.
    QDBusConnection connection() const;

    // Starts a dbusmock template (a name of dbusmock's own, such as "logind", or the file name of one
    // in tests/support/dbusmock) with its parameters, and waits until it owns `busName`.
    bool startTemplate(const QString& busName, const QString& templateName, const QJsonObject& parameters = {});
    // Starts a bare dbusmock object (`interface` at `path`) that owns `busName`, such as a stranger that
    // sends another service's signals.
    bool startObject(const QString& busName, const QString& path, const QString& interface);
    // Stops the service that owns `busName` and waits until the name is gone.
    bool stopService(const QString& busName);

    // A blocking call, for the test's side only; the reply (an error reply on failure).
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}, int timeoutMs = 20000);
    // The mock interface's call on a service's main object.
    QDBusMessage mock(const QString& service, const QString& path, const QString& method,
                      const QVariantList& arguments = {});

    // Emits a signal from a dbusmock service's object, through its mock interface.
    bool emitSignal(const QString& service, const QString& path, const QString& interface, const QString& name,
                    const QString& signature, const QVariantList& arguments);
    // Returns once everything `service` sent before it answers a ping has been dispatched here, to the
    // test and to the layers on connection(): the bus keeps one sender's messages in order.
    bool roundTrip(const QString& service);

    bool hasOwner(const QString& busName);
    QString error() const { return m_error; }

private:
    bool waitForOwner(const QString& busName, bool owned, int milliseconds);
    bool startMock(const QString& busName, const QString& what, const QStringList& arguments);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QMap<QString, QProcess*> m_services;
    QString m_connectionName;
    QString m_error;
};

// logind's Inhibit on a private system bus: (what, mode, why) of every inhibitor it lists now.
struct ListedInhibitor {
    QString what;
    QString why;
    QString mode;
};
QList<ListedInhibitor> logindInhibitors(PrivateBus& systemBus);
