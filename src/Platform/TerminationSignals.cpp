/*
 * Receives blocked signals through a signalfd: the notifier wakes the event loop when the
 * descriptor is readable, and readPending() emits received() for each record. Blocking and
 * listening share terminationSet(), so both cover the same signals.
 */
#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void TerminationSignals::block()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = terminationSet();
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        qWarning("Cannot listen for SIGINT and SIGTERM: %s", qPrintable(qt_error_string(errno)));
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

TerminationSignals::~TerminationSignals()
{
    // The notifier must go before its descriptor is closed; QObject would delete it only after
    // this body.
    delete m_notifier;
    if (m_fd >= 0)
        close(m_fd);
}

void TerminationSignals::readPending()
{
    signalfd_siginfo info;
    // Drains what is waiting; the descriptor is non-blocking, so the last read fails instead of
    // hanging.
    while (read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
        emit received(int(info.ssi_signo));
}
