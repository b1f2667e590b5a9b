#include "Platform/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace {

// Ends the wait at whichever comes first, the timer or the cancel, and disarms the other; the waiting
// coroutine then resumes from the event loop, never inside the timer or the cancel() that ended it, so
// whatever it does next cannot run inside its caller's work. The state sits on the heap so the awaiter
// can be moved into the coroutine frame while the callbacks keep pointing at it; a frame destroyed
// before its resumption comes takes the state with it, and the resumption finds nothing to resume.
class WaitAwaiter {
public:
    WaitAwaiter(Clock& clock, double seconds, CancelToken cancel)
        : m_state(std::make_shared<State>(clock, seconds, std::move(cancel)))
    {}
    WaitAwaiter(WaitAwaiter&&) noexcept = default;
    WaitAwaiter& operator=(WaitAwaiter&&) noexcept = default;

    ~WaitAwaiter()
    {
        if (m_state) {
            m_state->cancelled.reset();
            m_state->timer.reset();
        }
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        State* state = m_state.get();
        state->handle = handle;
        state->self = m_state;
        state->cancelled = state->cancel.subscribe([state] { state->finish(false); });
        state->timer = state->clock.startTimer(state->seconds, false, [state] { state->finish(true); });
    }

    bool await_resume() const noexcept { return m_state->elapsed; }

private:
    struct State {
        State(Clock& c, double s, CancelToken t) : clock(c), seconds(s), cancel(std::move(t)) {}

        void finish(bool hasElapsed)
        {
            if (done)
                return;
            done = true;
            elapsed = hasElapsed;
            cancelled.reset();
            timer.reset();
            const std::weak_ptr<State> later = self;
            auto resume = [later] {
                if (const std::shared_ptr<State> state = later.lock())
                    state->handle.resume();
            };
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, resume, Qt::QueuedConnection);
            else
                resume();
        }

        Clock& clock;
        double seconds;
        CancelToken cancel;
        CancelToken::Subscription cancelled;
        std::unique_ptr<ClockTimer> timer;
        std::coroutine_handle<> handle;
        std::weak_ptr<State> self;
        bool done = false;
        bool elapsed = false;
    };

    std::shared_ptr<State> m_state;
};

} // namespace

QCoro::Task<bool> Clock::wait(double seconds, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return false;
    co_return co_await WaitAwaiter(*this, seconds, std::move(cancel));
}
