#pragma once

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <coroutine>

// Awaits the answer to an asynchronous D-Bus call, and resumes from the event loop even when the
// answer is in already: a reader never handles its answer inside the call that asked, so an owner that
// connects to it after the call still hears of the result. (QCoro's own awaiter goes on at once then.)
//
//   const QDBusPendingReply<QString> reply = co_await DBusAnswer<QString>(bus.asyncCall(call));
//   if (!self)
//       co_return;
template <typename... Types> class DBusAnswer {
public:
    explicit DBusAnswer(QDBusPendingReply<Types...> pending) : m_pending(std::move(pending)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The watcher tells of an answer that is in already from the event loop too.
        auto* watcher = new QDBusPendingCallWatcher(m_pending);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [waiting](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            waiting.resume();
        });
    }

    QDBusPendingReply<Types...> await_resume() const { return m_pending; }

private:
    QDBusPendingReply<Types...> m_pending;
};
