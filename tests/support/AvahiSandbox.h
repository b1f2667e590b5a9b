#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QProcess;

// A private Avahi for tests: a network namespace of its own with only loopback up, a private system
// bus (a dbus-daemon with its own config and socket), and avahi-daemon inside the namespace limited
// to lo, with its own /run. Multicast never leaves the namespace; the test reaches the daemon over
// the private bus. Needs root (to make the namespace); everything is removed again on destruction.
class AvahiSandbox {
public:
    AvahiSandbox();
    ~AvahiSandbox();
    AvahiSandbox(const AvahiSandbox&) = delete;
    AvahiSandbox& operator=(const AvahiSandbox&) = delete;

    // Why the sandbox cannot be made here (not root, a tool missing, no namespace allowed), or absent.
    std::optional<QString> createNamespace();
    // Starts the private system bus; its address is busAddress().
    bool startBus();
    bool startAvahi();
    void stopAvahi();
    // Publishes a service through the daemon with avahi-publish, until the sandbox goes.
    bool publish(const QString& name, const QString& type, int port, const QList<QByteArray>& txt);

    QByteArray busAddress() const;
    QString hostName() const { return QStringLiteral("glowmill-test"); }
    // What went wrong, with the tools' output.
    QString error() const { return m_error; }

private:
    bool waitForOutput(QProcess& process, const QByteArray& text, int milliseconds);

    QTemporaryDir m_dir;
    QString m_namespace;
    bool m_namespaceMade = false;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_avahi;
    QList<QProcess*> m_publishers;
    QString m_error;
};
