#pragma once

#include "Platform/CancelToken.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <memory>

class Clock;
class ClockTimer;
class QNetworkReply;

// One network reply, watched from its send to its end and stopped for a reason of its own, kept with
// it: Qt ends a time-out, a refusal and a cancel alike as "Operation canceled". It stops the reply after
// `idleSeconds` without progress (connect, handshake, upload, headers, body), after `totalSeconds` in
// all, when the body would pass `maximumSize`, or when `cancel` is cancelled. The caller adds checks of
// its own (a peer to refuse, a status, a body it reads as it comes) through context(), and awaits
// finished(), which resumes from the event loop, never inside Qt's signal: a reply can finish inside a
// handshake callback that Qt's network thread is blocked on, and whatever the caller does next (dropping
// its client, say) must not run there. Main thread only.
//
//   GuardedReply guard(network.get(request), clock, {.idleSeconds = 8, .maximumSize = cap}, cancel);
//   co_await guard.finished();
//   if (!self)
//       co_return;
//   const GuardedReply::Owned reply = guard.take();
class GuardedReply {
public:
    enum class Stop { none, cancelled, timedOut, tooLarge, refused };

    struct Limits {
        double idleSeconds = 0;  // the longest silence between two pieces of the exchange
        double totalSeconds = 0; // the longest exchange; 0: no limit
        qint64 maximumSize = 0;  // the largest body, in bytes
    };

    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    using Owned = std::unique_ptr<QNetworkReply, DeleteLater>;

    class Finished;

    GuardedReply(QNetworkReply* reply, Clock& clock, Limits limits, const CancelToken& cancel = {});
    ~GuardedReply();
    GuardedReply(const GuardedReply&) = delete;
    GuardedReply& operator=(const GuardedReply&) = delete;

    // The reply; null once it is gone (its network manager went, say).
    QNetworkReply* reply() const { return m_reply; }
    // The context of the caller's own connections to the reply: they end with the guard.
    QObject* context() { return &m_context; }

    Stop stopped() const { return m_stopped; }
    // The text the stop was given (a refusal's reason).
    const QString& stopText() const { return m_stopText; }

    // Aborts the reply for `why`, unless it has ended or was stopped already.
    void stop(Stop why, QString text = {});
    // Records a stop that Qt carries out itself, as in a handshake whose errors are left unignored.
    void noteStop(Stop why, QString text = {});
    // Progress the guard does not see itself: the silence starts again.
    void restartIdle();

    // co_await guard.finished(): resumes once the reply has ended or is gone; nothing of the guard
    // acts afterwards.
    [[nodiscard]] Finished finished();
    // Once finished: the reply, deleted later; null when it is gone.
    [[nodiscard]] Owned take();

private:
    void watch();
    void release();

    QNetworkReply* const m_raw;
    const QPointer<QNetworkReply> m_reply;
    Clock& m_clock;
    const Limits m_limits;
    Stop m_stopped = Stop::none;
    QString m_stopText;
    std::unique_ptr<ClockTimer> m_idleTimer;
    std::unique_ptr<ClockTimer> m_totalTimer;
    CancelToken::Subscription m_cancelled;
    QObject m_context; // last, so that its connections end first
};

class GuardedReply::Finished {
public:
    explicit Finished(GuardedReply& guard) : m_guard(guard) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const { m_guard.release(); }

private:
    GuardedReply& m_guard;
};
