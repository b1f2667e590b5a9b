#pragma once

#include "Platform/SleepNotifier.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>

class BusNameOwner;

// willSleep() from logind's PrepareForSleep(true). A "sleep" delay inhibitor is held while this
// object lives, so logind waits for us: it is taken when logind is on the bus, released right after
// willSleep()'s receivers have returned, and taken again once PrepareForSleep(false) says the
// computer is awake. Only logind itself is listened to. Without logind or a system bus nothing is
// emitted and nothing fails.
class LogindSleepNotifier final : public SleepNotifier, protected QDBusContext {
    Q_OBJECT

public:
    explicit LogindSleepNotifier(QDBusConnection systemBus, QObject* parent = nullptr);

    // True while logind's delay inhibitor is ours.
    bool holdsDelay() const { return m_delayLock.isValid(); }

private slots:
    void prepareForSleep(bool start);

private:
    QCoro::Task<> takeDelay();

    QDBusConnection m_systemBus;
    BusNameOwner* m_logind = nullptr;
    QDBusUnixFileDescriptor m_delayLock;
    bool m_delayPending = false;
    // Counts logind's comings and goings, so that an answer from a logind that went is ignored.
    int m_logindGeneration = 0;
    // Between PrepareForSleep(true) and (false): a delay taken now would hold up the sleep for nothing.
    bool m_sleeping = false;
};
