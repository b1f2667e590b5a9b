#pragma once

#include "Platform/ProcessActivity.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

// Holds off idle sleep in two places: the desktop portal's Inhibit (idle and suspend) on the session
// bus, which the desktop honours for its own idle and power actions, and a logind "idle" block
// inhibitor on the system bus for the system's idle action. It never takes a logind "sleep" block, so
// a suspend the user asks for still happens. Every call is asynchronous; an answer that arrives after
// end() (or after a later begin()) is released at once. Failures, a missing portal or logind included,
// are only logged.
class DesktopProcessActivity final : public QObject, public ProcessActivity {
    Q_OBJECT

public:
    DesktopProcessActivity(QDBusConnection sessionBus, QDBusConnection systemBus, QObject* parent = nullptr);
    ~DesktopProcessActivity() override;

    void begin(const QString& reason) override;
    void end() override;

private:
    QCoro::Task<> requestPortal(int generation, QString reason);
    QCoro::Task<> requestLogind(int generation, QString reason);
    bool current(int generation) const { return m_held && generation == m_generation; }
    static void closePortalRequest(QDBusConnection bus, const QString& handle);

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    bool m_held = false;
    // Counts begin() calls, so that an answer to an earlier one is told apart.
    int m_generation = 0;
    // The portal's request object; the inhibition lasts until it is closed.
    QString m_portalHandle;
    // logind's inhibitor lasts while this descriptor is open.
    QDBusUnixFileDescriptor m_idleLock;
};
