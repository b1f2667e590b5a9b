/*
 * Answers from members the test can set, and appends each overridden call to the shared log before
 * acting on it. The change functions write nothing to the log and signal only a real change.
 */
#include "support/ScriptedUpdater.h"

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

bool ScriptedUpdater::canCheckForUpdates() const
{
    m_log.append(QStringLiteral("canCheckForUpdates"));
    return m_canCheck;
}

bool ScriptedUpdater::automaticallyChecksForUpdates() const
{
    m_log.append(QStringLiteral("automaticallyChecksForUpdates"));
    return m_automaticChecks;
}

void ScriptedUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_log.append(QStringLiteral("setAutomaticallyChecksForUpdates(%1)").arg(flag(on)));
    // Goes through the same path as the test's own change, so setting true while already true adds
    // a log line but emits no signal.
    changeAutomaticChecks(on);
}

void ScriptedUpdater::setSendsSystemProfile(bool on)
{
    m_log.append(QStringLiteral("setSendsSystemProfile(%1)").arg(flag(on)));
    sendsSystemProfile = on;
}

void ScriptedUpdater::setAutomaticallyDownloadsUpdates(bool on)
{
    m_log.append(QStringLiteral("setAutomaticallyDownloadsUpdates(%1)").arg(flag(on)));
    automaticallyDownloads = on;
}

void ScriptedUpdater::startUpdater()
{
    m_log.append(QStringLiteral("startUpdater"));
    started = true;
}

void ScriptedUpdater::changeCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    // Stored before the signal, so a directly connected slot that asks again gets the new value.
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

void ScriptedUpdater::changeAutomaticChecks(bool on)
{
    if (m_automaticChecks == on)
        return;
    m_automaticChecks = on;
    emit automaticallyChecksForUpdatesChanged(on);
}
