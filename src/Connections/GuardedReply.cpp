/*
 * Signs of progress on the reply restart an idle timer, while a passed limit or a cancellation
 * goes through stop(), which records the reason and aborts. The abort finishes the reply, so a
 * stopped exchange reaches the awaiting coroutine by the same path as a completed one. On
 * resuming, release() ends the timers, the subscription and the connections before the caller goes
 * on.
 */
#include "Connections/GuardedReply.h"

#include "Platform/Clock.h"

#include <QNetworkReply>
#include <QNetworkRequest>

GuardedReply::GuardedReply(QNetworkReply* reply, Clock& clock, Limits limits, const CancelToken& cancel)
    : m_raw(reply), m_reply(reply), m_clock(clock), m_limits(limits)
{
    restartIdle();
    if (m_limits.totalSeconds > 0)
        m_totalTimer = m_clock.startTimer(m_limits.totalSeconds, false, [this] { stop(Stop::timedOut); });
    // A token cancelled beforehand aborts the reply before anything is watched; finished() then
    // finds it ended and still resumes through the event loop.
    if (cancel.isCancelled()) {
        stop(Stop::cancelled);
        return;
    }
    m_cancelled = cancel.subscribe([this] { stop(Stop::cancelled); });
    watch();
}

GuardedReply::~GuardedReply()
{
    release();
}

void GuardedReply::watch()
{
    QNetworkReply* const raw = m_raw;
    const qint64 cap = m_limits.maximumSize;
    QObject::connect(raw, &QNetworkReply::encrypted, &m_context, [this] { restartIdle(); });
    QObject::connect(raw, &QNetworkReply::uploadProgress, &m_context, [this](qint64, qint64) { restartIdle(); });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &m_context, [this, raw, cap] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            stop(Stop::tooLarge);
            return;
        }
        restartIdle();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &m_context, [this, cap](qint64 received, qint64 total) {
        // With a cap of 1000, 1000 bytes pass and 1001 stop the reply; an unknown total is -1,
        // leaving the received count to decide.
        if (received > cap || total > cap) {
            stop(Stop::tooLarge);
            return;
        }
        restartIdle();
    });
    // What is there to read, whatever the progress signals count; Qt holds those back to a few a second,
    // so the bytes themselves are progress too.
    QObject::connect(raw, &QNetworkReply::readyRead, &m_context, [this, raw, cap] {
        if (raw->bytesAvailable() > cap) {
            stop(Stop::tooLarge);
            return;
        }
        restartIdle();
    });
}

void GuardedReply::stop(Stop why, QString text)
{
    if (m_stopped != Stop::none || !m_reply || m_reply->isFinished())
        return;
    // Set before abort(), which emits finished() synchronously: handlers see the reason, and a
    // nested stop() returns at the check above.
    m_stopped = why;
    m_stopText = std::move(text);
    m_reply->abort();
}

void GuardedReply::noteStop(Stop why, QString text)
{
    if (m_stopped != Stop::none)
        return;
    m_stopped = why;
    m_stopText = std::move(text);
}

void GuardedReply::restartIdle()
{
    m_idleTimer = m_clock.startTimer(m_limits.idleSeconds, false, [this] { stop(Stop::timedOut); });
}

GuardedReply::Finished GuardedReply::finished()
{
    return Finished(*this);
}

GuardedReply::Owned GuardedReply::take()
{
    return Owned(m_reply.data());
}

void GuardedReply::release()
{
    m_cancelled.reset();
    m_idleTimer.reset();
    m_totalTimer.reset();
    // m_raw dangles once the reply is deleted, so the QPointer is asked first. Connections the
    // caller made through context() end here too.
    if (m_reply)
        m_raw->disconnect(&m_context);
}

void GuardedReply::Finished::await_suspend(std::coroutine_handle<> handle)
{
    QObject* const context = &m_guard.m_context;
    // Both finished and destroyed can arrive, and a handle must not be resumed twice, so the
    // lambda's copies share one flag.
    auto resumed = std::make_shared<bool>(false);
    auto resume = [context, handle, resumed] {
        if (*resumed)
            return;
        *resumed = true;
        QMetaObject::invokeMethod(
            context, [handle] { handle.resume(); }, Qt::QueuedConnection);
    };
    QNetworkReply* const reply = m_guard.m_reply;
    if (!reply || reply->isFinished()) {
        resume();
        return;
    }
    QObject::connect(reply, &QNetworkReply::finished, context, resume);
    QObject::connect(reply, &QObject::destroyed, context, resume);
}
